#pragma once
// What the tests that start programs ask about the processes they started.
#include <fstream>
#include <string>

namespace velm::support {

// Whether process `pid` still runs: a process that has ended, reaped or not
// (a zombie), does not.
inline bool running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string   line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

} // namespace velm::support
