#include "frontend/run_steering.h"

#include "core/model/mod_subtim.h"

#include <cstdio>
#include <iterator>

namespace velm::gui {

namespace {

bool is_step(int word) {
    for (int n : kStepModes)
        if (word == n) return true;
    return false;
}

// Where a step mode comes in the order the run's hold test visits them.
int visit_order(int word) {
    for (int k = 0; k < int(std::size(kStepModes)); ++k)
        if (kStepModes[k] == word) return k;
    return -1;
}

} // namespace

const char* pause_button_text(const RunShown& r) {
    return r.held ? "Resume Simulation" : "Pause Simulation";
}

std::string status_text(const RunShown& r, const std::string& armed_query) {
    if (!armed_query.empty())
        return "Locate Nearest " + armed_query + ": click on it in the drawing area";
    if (!r.active) return "Ready for simulation";
    if (r.waiting) return "Velmorantis waiting for the dialog";
    if (!r.held) return "Busy .. Velmorantis running ...";
    if (r.hold_tick < 0) return "Velmorantis held";
    char text[64];
    std::snprintf(text, sizeof text, "Velmorantis held at %d.%d s", r.hold_tick / 10,
                  r.hold_tick % 10);
    return text;
}

int RunSteering::start_word() const {
    return user_hold_ ? kPaused : chosen_step_;
}

bool RunSteering::at_step_hold() {
    return at_hold() && is_step(word_);
}

void RunSteering::sync() {
    const long n = run_.run_number();
    if (n != run_number_) {
        if (n == 0) {
            // The run ended: neither its hold nor a step asked of it carries over.
            user_hold_ = false;
            fresh_step_ = false;
            run_.set_start(start_word(), pacing_);
        }
        run_number_ = n;
        word_ = start_word(); // what a run that started took
        counted_ = 0;
    }
    if (run_number_ == 0) return;
    const int word = run_.step_word();
    if (word == word_) return;
    word_ = word;
    counted_ = 0;
    fresh_step_ = false;
    user_hold_ = word == kPaused;
    if (!user_hold_) chosen_step_ = is_step(word) ? word : kRunFree;
}

void RunSteering::write_word(int word) {
    if (word == word_) return;
    const bool held = at_hold();
    word_ = word;
    if (word != kPaused) counted_ = 0;
    run_.set_step_word(word);
    // A word the run did not see would leave it counting for another.
    if (held) run_.wait_left_hold();
}

void RunSteering::apply() {
    run_.set_start(start_word(), pacing_);
    if (run_number_ == 0) return;
    const bool held = at_hold();
    const bool step_end = held && is_step(word_);
    if (suspensions_ > 0 || user_hold_) {
        // A run at the end of its step already holds there.
        if (!held) write_word(kPaused);
        return;
    }
    if (!fresh_step_) {
        write_word(chosen_step_);
        return;
    }
    if (held && word_ == kPaused) {
        run_.set_step_count(counted_);
        fresh_step_ = false;
        write_word(chosen_step_);
    } else if (step_end && chosen_step_ != word_) {
        // Released from the end of its step, the run counts the tick it held
        // at toward the new step at once when its hold test visits the new
        // mode after the old one, and not at all otherwise.
        run_.set_step_count(visit_order(chosen_step_) > visit_order(word_) ? 0 : 1);
        fresh_step_ = false;
        write_word(chosen_step_);
    } else if (word_ != kPaused) {
        // Running, or at the end of a step of the same size (the word must
        // change to release it): the run parks at the head of its next tick,
        // having run, from the end of a step, the tick it held at.
        counted_ = step_end ? 1 : 0;
        write_word(kPaused);
    }
}

void RunSteering::hold() {
    sync();
    user_hold_ = true;
    fresh_step_ = false;
    counted_ = 0;
    apply();
}

void RunSteering::go_on() {
    sync();
    if (run_number_ != 0 && !shown().held) return;
    user_hold_ = false;
    if (at_step_hold()) {
        chosen_step_ = word_;
        fresh_step_ = true;
    }
    apply();
}

void RunSteering::step(int ticks) {
    sync();
    chosen_step_ = ticks;
    user_hold_ = false;
    fresh_step_ = run_number_ != 0;
    apply();
}

void RunSteering::run_to_end() {
    sync();
    chosen_step_ = kRunFree;
    user_hold_ = false;
    fresh_step_ = false;
    apply();
}

void RunSteering::set_next_time_step(int value) {
    if (value == kPaused)
        hold();
    else if (value == kRunFree)
        run_to_end();
    else if (is_step(value))
        step(value);
}

void RunSteering::set_pacing(int clocks) {
    sync();
    pacing_ = clocks;
    run_.set_start(start_word(), pacing_);
    if (run_number_ != 0) run_.set_pacing(clocks);
}

void RunSteering::suspend() {
    sync();
    ++suspensions_;
    apply();
}

void RunSteering::release() {
    sync();
    if (suspensions_ > 0) --suspensions_;
    apply();
}

void RunSteering::run_held() {
    sync();
    apply();
}

RunShown RunSteering::shown() {
    sync();
    RunShown r;
    r.active = run_number_ != 0;
    r.held = r.active && (user_hold_ || (at_step_hold() && !fresh_step_));
    r.step_word = user_hold_ ? kPaused : chosen_step_;
    r.pacing = pacing_;
    r.hold_tick = r.held ? run_.hold_tick() : -1;
    r.waiting = r.active && !r.held && suspensions_ > 0;
    return r;
}

} // namespace velm::gui
