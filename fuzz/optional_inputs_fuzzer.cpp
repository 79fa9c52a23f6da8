// libFuzzer target: one optional input file (chosen by the first byte) read
// alone on a small network, its text the rest of the input.
#include "fuzz/optional_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velm::fuzz::run_optional_input(data, size);
    return 0;
}
