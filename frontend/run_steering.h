#pragma once
// The run's one state as the window steers it and shows it. The user holds
// the run ("p", the pause button, "0.1 Seconds"), lets it go on ("r", the
// button again), chooses a step of 1 s to 1 h or no step at all ("To End Of
// Simulation") and a pacing; the run reports the holds it reaches. Every
// label of the window (the pause button, the progress window's step and
// speed, the status line) is derived from this state, and only these
// commands change it: a pick, a dialog or a view change never does.
//
// A step runs exactly its size in ticks from where the run is and then
// holds: chosen again at the hold, or resumed with "r", it runs one more.
// The run's step word is written only here, on the main thread; a word that
// releases a hold is seen by the run before the next one is written. Its step
// counter (the ticks run toward the step under way) is written only while the
// run is parked at a hold, which a step command first brings about when the
// run is running: the word becomes a pause, and at that hold the counter is
// set and the word becomes the step.
//
// A pick or a dialog that reads the run's state suspends the run: a running
// run is paused for it and goes on afterwards as it went before; a held run
// stays as it is. A step word the steering finds written by another hand is
// taken as the user's choice: a pause as a hold, a step or none as chosen.
#include <mutex>
#include <string>
namespace velm::gui {

// Which hold the run is at, kept against the writes of its step word: the
// core thread notes each hold it reaches, the main thread writes the word and
// asks. A hold reached under a word written over since is not the run's hold
// any more. A write and a note exclude each other, so a hold is noted either
// before a write (which then makes it stale) or after it, under the word the
// run holds under as it stands.
class HoldRecord {
  public:
    // A new run: no hold of it yet.
    void new_run() {
        std::lock_guard<std::mutex> hold(m_);
        held_writes_ = -1;
    }
    // Main thread: `write` stores the new step word.
    template <class WriteWord> void write_word(WriteWord write) {
        std::lock_guard<std::mutex> hold(m_);
        ++writes_;
        write();
    }
    // Core thread: the run holds at the head of tick t10, reached under step
    // word `word`; `word_now` reads the word as it stands.
    template <class ReadWord> void note_hold(int t10, int word, ReadWord word_now) {
        std::lock_guard<std::mutex> hold(m_);
        if (word_now() != word) return; // written over: the run leaves this hold
        held_t10_ = t10;
        held_writes_ = writes_;
    }
    // The run holds under the word last written.
    bool at_hold() const {
        std::lock_guard<std::mutex> hold(m_);
        return held_writes_ == writes_;
    }
    // The tick of that hold, -1 when the run does not hold (yet).
    int hold_tick() const {
        std::lock_guard<std::mutex> hold(m_);
        return held_writes_ == writes_ ? held_t10_ : -1;
    }

  private:
    mutable std::mutex m_;
    long               writes_ = 0;
    long               held_writes_ = -1;
    int                held_t10_ = -1;
};

// What the steering writes into the active run; the program binds it to the
// run's run-control words, tests to a run of their own.
class SteeredRun {
  public:
    virtual ~SteeredRun() = default;
    // The run that is active now, 0 when none. A new number is a new run,
    // which started with the last start values handed over.
    virtual long run_number() = 0;
    // What a run that starts now starts with (any thread may start it).
    virtual void set_start(int word, int pacing) = 0;
    virtual void set_step_word(int word) = 0;
    // Waits (a poll of the run's hold at most) until the run has left the
    // hold it was parked at, having seen the word just written.
    virtual void wait_left_hold() = 0;
    // The active run's step word as it stands.
    virtual int  step_word() = 0;
    virtual void set_pacing(int clocks) = 0;
    // With the run parked at its hold: its step counter becomes `ticks`;
    // false when it was not parked in time.
    virtual bool set_step_count(int ticks) = 0;
    // The tick at whose head the run holds under the step word last written
    // (it stays there until the word changes), -1 when it does not hold (yet).
    virtual int hold_tick() = 0;
};

// What the window shows of the run.
struct RunShown {
    bool active = false; // a run is active
    bool held = false;   // it holds, or is about to, until the user lets it go on
    int  step_word = 0;  // the step line's mode: a pause while held by the user
    int  pacing = 0;
    int  hold_tick = -1;  // the tick at whose head it holds, -1 when not known
    bool waiting = false; // not held, but waiting for a pick or a dialog to be answered
};

// The pause button's label: "Resume Simulation" while the run is held,
// "Pause Simulation" otherwise.
const char* pause_button_text(const RunShown& r);
// The status line: an armed nearest-object query (its menu label, empty when
// none), else no run, a held run and its tick, a run waiting for a dialog, or
// a run under way.
std::string status_text(const RunShown& r, const std::string& armed_query);

class RunSteering {
  public:
    explicit RunSteering(SteeredRun& run) : run_(run) {}

    // --- the user's commands (main thread) ------------------------------------
    // Holds the run at the head of its next tick; a run at the end of its step
    // stays there. The chosen step is kept for "go on".
    void hold();
    // Lets a held run go on as chosen: free, on in the step under way, or, at
    // the end of a step, one more step. Nothing when the run is not held.
    void go_on();
    // One step of `ticks` (10, 100, 600, 6000 or 36000) from where the run is.
    void step(int ticks);
    // No step: the run goes on to its end.
    void run_to_end();
    // The menu's step values: 1 holds, 0 runs to the end, a step size steps;
    // other values change nothing.
    void set_next_time_step(int value);
    void set_pacing(int clocks);

    // --- picks and dialogs -----------------------------------------------------
    void suspend();
    void release();

    // --- the run (main thread) -------------------------------------------------
    // The run reported a hold: what waits for one is done.
    void run_held();

    RunShown shown();
    // The step word and pacing a run that starts now starts with.
    int start_word() const;
    int pacing() const { return pacing_; }

  private:
    // Takes note of a run that started or ended since the last look, and of
    // a step word written by another hand.
    void sync();
    // Writes what the state asks of the active run.
    void apply();
    void write_word(int word);
    bool at_hold() { return run_number_ != 0 && run_.hold_tick() >= 0; }
    bool at_step_hold();

    SteeredRun& run_;
    // The user's choices: the step mode a run goes on in (0 free), a hold,
    // and a fresh step of chosen_step_ asked for from where the run is.
    int  chosen_step_ = 0;
    bool user_hold_ = false;
    bool fresh_step_ = false;
    int  pacing_ = 0;
    int  suspensions_ = 0;
    // The active run, as far as the steering knows it.
    long run_number_ = 0;
    int  word_ = 0; // its step word as last written
    // Ticks already run toward the fresh step when the run parks for it: 1
    // when it was released from the end of a step to park at the next tick.
    int counted_ = 0;
};

} // namespace velm::gui
