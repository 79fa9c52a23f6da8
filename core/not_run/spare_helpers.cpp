// Helpers no step of a run calls.
#include "core/not_run/spare_helpers.h"

#include "core/base/input_support.h"
#include "core/network/network.h"

#include <algorithm>
#include <utility>

namespace velm {

void getname(Sim& /*s*/, std::string_view hold, std::string& linkname) {
    // Only the first 150 characters count, and the scan starts at index 1 and stops before index
    // 90, so column 0 never begins a name.
    const std::string_view line = hold.substr(0, std::min<std::size_t>(hold.size(), 150));
    linkname.clear();
    for (std::size_t i = 1; i < std::min<std::size_t>(line.size(), 90); ++i) {
        const char c = line[i];
        const bool skip =
            c == ' ' || c == '\t' || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
        if (!skip) {
            // The name starts at the first character that is not a blank, digit, sign or point; if
            // none is found, linkname stays empty.
            linkname = netin::first_chars(line.substr(i), kLinkNameWidth);
            return;
        }
    }
}

void sortsta2(Sim& /*s*/, int mlin, int tstack, std::span<int> stack,
              std::span<const float> ttime) {
    const int n = std::min(tstack, static_cast<int>(stack.size()));
    if (n <= 1) return;
    // Gives the label of the link at stack position i; a link number outside 0..mlin or ttime
    // counts as 0.
    auto lab = [&](int i) {
        const int l = stack[static_cast<std::size_t>(i)];
        return l >= 0 && l <= mlin && static_cast<std::size_t>(l) < ttime.size()
                   ? ttime[static_cast<std::size_t>(l)]
                   : 0.0f;
    };
    bool swapped = false;
    // In one backward pass the last entry moves toward the front past larger labels, stopping at
    // the first non-swap after a swap: labels 1,3,5,2 become 1,3,2,5, then 1,2,3,5, then the pass
    // returns.
    for (int i = n - 1; i >= 1; --i) {
        if (lab(i - 1) > lab(i)) {
            std::swap(stack[static_cast<std::size_t>(i - 1)], stack[static_cast<std::size_t>(i)]);
            swapped = true;
        } else if (swapped) {
            return;
        }
    }
}

// res_x receives the speed and res_v the acceleration; the first argument is unused.
void veh_motion(float, float v, float a, float& res_x, float& res_v) {
    res_x = v;
    res_v = a;
}

} // namespace velm
