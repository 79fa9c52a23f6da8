#pragma once
// File names of the demand readers: the master file's directories are plain
// prefixes, cut to their recorded lengths (inputs: input_path;
// outputs: output_path of core/base/run_files.h).
#include "core/base/input_support.h"
#include "core/io/writers.h"
#include "core/model/sim.h"

#include <string>
#include <string_view>

namespace velm {

// The first 60 characters of a slot name.
inline std::string_view slot_name(std::string_view filnam) {
    return filnam.substr(0, std::min(filnam.size(), static_cast<std::size_t>(kOpenNameChars)));
}

} // namespace velm
