#pragma once
// The eight locks of the front end, one per shared structure, each reached
// through a lock function and an unlock function named after it. The caller's
// name is passed for tracing only. A lock blocks until the mutex is free (no
// spinning); the mutexes are not recursive, and a thread never takes one it
// already holds.
//
// Order when nested, outer first: user drawing before zoom and before GUI;
// zoom before GUI; drawing before core data transfer; GUI before core data
// transfer. No lock is held across a modal dialog or a nested main loop: the
// timers and idle callbacks that loop runs take these locks and the run
// state's, and a thread that waits for a lock it holds itself waits forever.
#include <mutex>

namespace velm::gui {

enum class LockId {
    drawing,            // Drawing_Thread_Resources: the two drawing layers and their sizes
    gui,                // GUI_Thread_Resources: user overlay, dialog creation, status label
    user_drawing,       // GUI_User_Drawing_Resources: the click trackers
    gui_screen,         // GUI_Screen_Image: the screen-sized surface
    zoom,               // Zoom_Resources: the view box and the zoom centre
    core_data_transfer, // global_core_data_transfer: Global_Simulation_Time
    message_box,        // message_box_lock: the message window's texts
    p_window,           // progress_window_lock: the progress window and its texts
};
inline constexpr int kLockCount = 8;

// The name of a lock's mutex, for traces.
const char* lock_name(LockId id);
std::mutex& lock_mutex(LockId id);

void lock_drawing(const char* caller);
void unlock_drawing_n(const char* caller);
void unlock_drawing();
void lock_gui(const char* caller);
void unlock_gui_n(const char* caller);
void unlock_gui();
void lock_user_drawing(const char* caller);
void unlock_user_drawing_n(const char* caller);
void unlock_user_drawing();
void lock_gui_screen(const char* caller);
void unlock_gui_screen_n(const char* caller);
void lock_zoom(const char* caller);
void unlock_zoom_n(const char* caller);
void lock_core_data_transfer(const char* caller);
void unlock_core_data_transfer_n(const char* caller);
void unlock_core_data_transfer();
void lock_message_box(const char* caller);
void unlock_message_box_n(const char* caller);
void unlock_message_box();
void lock_p_window(const char* caller);
void unlock_p_window_n(const char* caller);

// Trace hooks; they print nothing.
void debug_write_to_console(const char* text);
void draw_debug_write_to_console(const char* text);

// The locks the calling thread holds now: the eight above, taken through
// their functions or Held, and every CountedMutex.
int  locks_held_by_this_thread();
void note_lock_taken();
void note_lock_released();

// A mutex of the program's own whose holds count among the thread's locks.
class CountedMutex {
  public:
    void lock() {
        m_.lock();
        note_lock_taken();
    }
    void unlock() {
        note_lock_released();
        m_.unlock();
    }

  private:
    std::mutex m_;
};

// Debug builds: ends the program, naming `what` (a modal dialog, a nested
// main loop), when the calling thread holds a lock, which would freeze the
// window the first time a timer or idle callback took it.
void check_no_lock_held(const char* what);

// Holds one lock for a scope (so no early return leaves it held).
class Held {
  public:
    Held(LockId id, const char* caller) : id_(id) {
        debug_write_to_console(caller);
        lock_mutex(id_).lock();
        note_lock_taken();
    }
    ~Held() {
        note_lock_released();
        lock_mutex(id_).unlock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

  private:
    LockId id_;
};

} // namespace velm::gui
