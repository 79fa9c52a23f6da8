#pragma once
// External management programs and external signal control, found before the
// run by chkatms and read by the time loop.
#include "core/model/array.h"
#include "core/model/limits.h"
#include "core/platform/platform.h"

#include <map>

namespace velm {

inline constexpr int kAtmsPrograms = 5;   // "interact\atms1" .. "interact\atms5"
inline constexpr int kAtmsNameChars = 40; // a program's name or call as the logs echo it

struct mod_atms {
    Array1<int> atmsfl{"atmsfl", kAtmsPrograms}; // 1: program k was found
    // (1) > 0: signal states come from external files; (2) 1: wait for the trigger file.
    Array1<int> mitrefl{"mitrefl", kAtmsPrograms};
    // The states of one state file as read, (s, 1) phase and (s, 2) state:
    // they reach sigstat only once the whole file has been read.
    Array2<int> sigread{"sigread", kMaxSignals, 2};
    int         states_read = 0;        // seconds whose state file was read and used
    int         states_missed = 0;      // seconds without a usable state file (run errors)
    bool        wait_told = false;      // the console was told the run waits for the controller
    bool        clearance_told = false; // the run log named a green that came before its clearance
    // The state files that stood in "interact" when the run started, by
    // their second: written before this run, each is used only once it has
    // been written again.
    std::map<int, FileStamp> found_at_start;

    void reset() {
        atmsfl.zero();
        mitrefl.zero();
        sigread.zero();
        states_read = states_missed = 0;
        wait_told = false;
        clearance_told = false;
        found_at_start.clear();
    }
};

} // namespace velm
