#pragma once
// Error counters of the run.
#include <string>
#include <vector>

namespace velm {
struct mod_errcount {
    int errt1 = 0; // fatal errors: a positive count ends the run at the next guard
    int errt2 = 0; // output files not created where asked (reports not written)
    std::vector<std::string> unwritten; // their names, each counted once
    // Errors of optional inputs that the run went on without: a file not read
    // whole, a record or value refused, a reference to a link, signal or class
    // the network does not code.
    int errt3 = 0;
    int errl1 = 0; // error check levels, echoed on the summary output
    int errl2 = 0;
    int numerr = 0; // all errors and warnings reported
    // Required input files that failed: each is in errt1 twice, once where
    // its reader stopped and once for the file; every count the run shows
    // takes them once (fatal_errors).
    int counted_twice = 0;
};
} // namespace velm
