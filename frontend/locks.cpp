/*
 * Keeps one named mutex per LockId and a per-thread count of the locks the thread holds. The
 * public lock and unlock functions are thin wrappers over take and release. These, like Held and
 * CountedMutex in the header, raise the count after acquiring and lower it before releasing.
 * check_no_lock_held reads that count before a modal dialog or nested loop, and in debug builds it
 * ends the program when the count is not zero.
 */
#include "frontend/locks.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace velm::gui {

namespace {

// std::mutex can be neither copied nor moved, so each entry is built in place by the aggregate
// initialiser of the table below.
struct NamedMutex {
    const char* name;
    std::mutex  mutex;
};

// In the order they are created at start-up.
std::array<NamedMutex, kLockCount>& mutexes() {
    // A function-local static is built on its first call, with initialisation that C++ makes
    // thread-safe. Rows are indexed by the LockId value, so their order must follow the enum:
    // LockId::zoom is 4 and finds "Zoom_Resources".
    static std::array<NamedMutex, kLockCount> table{{
        {"Drawing_Thread_Resources", {}},
        {"GUI_Thread_Resources", {}},
        {"GUI_User_Drawing_Resources", {}},
        {"GUI_Screen_Image", {}},
        {"Zoom_Resources", {}},
        {"global_core_data_transfer", {}},
        {"message_box_lock", {}},
        {"progress_window_lock", {}},
    }};
    return table;
}

// Each thread has its own count, so a check sees only the locks held by its caller, never those of
// other threads.
thread_local int t_locks_held = 0;

void take(LockId id, const char* caller) {
    debug_write_to_console(caller);
    lock_mutex(id).lock();
    // The count rises only once the mutex is acquired, so a thread blocked in lock() does not
    // count the lock it is waiting for.
    note_lock_taken();
}
void release(LockId id, const char* caller) {
    debug_write_to_console(caller);
    // The count drops while the mutex is still held, mirroring take, so it returns to its earlier
    // value once the pair completes.
    note_lock_released();
    lock_mutex(id).unlock();
}

} // namespace

int locks_held_by_this_thread() {
    return t_locks_held;
}
void note_lock_taken() {
    ++t_locks_held;
}
void note_lock_released() {
    --t_locks_held;
}

void check_no_lock_held(const char* what) {
#ifndef NDEBUG
    // With no lock held this returns at once. Otherwise it prints what was started and how many
    // locks are held, then aborts. Release builds compile the check out.
    if (t_locks_held == 0) return;
    std::fprintf(stderr,
                 "velmsims: %s started while its thread holds %d lock(s), which the timers and "
                 "idle callbacks it runs take too\n",
                 what, t_locks_held);
    std::abort();
#else
    (void)what;
#endif
}

const char* lock_name(LockId id) {
    return mutexes()[static_cast<std::size_t>(id)].name;
}
std::mutex& lock_mutex(LockId id) {
    return mutexes()[static_cast<std::size_t>(id)].mutex;
}

void lock_drawing(const char* caller) {
    take(LockId::drawing, caller);
}
void unlock_drawing_n(const char* caller) {
    release(LockId::drawing, caller);
}
// The variants without _n give the trace hook no caller name.
void unlock_drawing() {
    release(LockId::drawing, "");
}
void lock_gui(const char* caller) {
    take(LockId::gui, caller);
}
void unlock_gui_n(const char* caller) {
    release(LockId::gui, caller);
}
void unlock_gui() {
    release(LockId::gui, "");
}
void lock_user_drawing(const char* caller) {
    take(LockId::user_drawing, caller);
}
void unlock_user_drawing_n(const char* caller) {
    release(LockId::user_drawing, caller);
}
void unlock_user_drawing() {
    release(LockId::user_drawing, "");
}
void lock_gui_screen(const char* caller) {
    take(LockId::gui_screen, caller);
}
void unlock_gui_screen_n(const char* caller) {
    release(LockId::gui_screen, caller);
}
void lock_zoom(const char* caller) {
    take(LockId::zoom, caller);
}
void unlock_zoom_n(const char* caller) {
    release(LockId::zoom, caller);
}
void lock_core_data_transfer(const char* caller) {
    take(LockId::core_data_transfer, caller);
}
void unlock_core_data_transfer_n(const char* caller) {
    release(LockId::core_data_transfer, caller);
}
void unlock_core_data_transfer() {
    release(LockId::core_data_transfer, "");
}
void lock_message_box(const char* caller) {
    take(LockId::message_box, caller);
}
void unlock_message_box_n(const char* caller) {
    release(LockId::message_box, caller);
}
void unlock_message_box() {
    release(LockId::message_box, "");
}
void lock_p_window(const char* caller) {
    take(LockId::p_window, caller);
}
void unlock_p_window_n(const char* caller) {
    release(LockId::p_window, caller);
}

// Both hooks ignore their text; the void cast only silences the unused-parameter warning.
void debug_write_to_console(const char* text) {
    (void)text;
}
void draw_debug_write_to_console(const char* text) {
    (void)text;
}

} // namespace velm::gui
