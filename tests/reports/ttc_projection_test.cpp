// The time-to-collision projection through doubles (taken for a vehicle whose
// speed has decayed into the subnormal floats) gives the processor's own float
// result bit for bit: same conflict, same time, same speed difference.
#include "core/reports/ttc_projection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace velm {
namespace {

using ttc::project_with;

struct Operands {
    int   mode;
    float gap, v, vl, a, al, h;
};

void expect_same(const Operands& o) {
    const auto plain = project_with<PlainFloat>(o.mode, o.gap, o.v, o.vl, o.a, o.al, o.h);
    const auto exact = project_with<ExactFloat>(o.mode, o.gap, o.v, o.vl, o.a, o.al, o.h);
    const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    ASSERT_TRUE(plain.conflict == exact.conflict && bits(plain.ttc) == bits(exact.ttc) &&
                bits(plain.dv) == bits(exact.dv))
        << "mode " << o.mode << " gap " << o.gap << " v " << o.v << " vl " << o.vl << " a " << o.a
        << " al " << o.al << " h " << o.h << ": conflict " << plain.conflict << "/"
        << exact.conflict << " ttc " << plain.ttc << "/" << exact.ttc << " dv " << plain.dv << "/"
        << exact.dv;
}

// Values that matter: signed zeros, the subnormal range (a standing queue's
// smoothed speed, in m/s), its edges, and ordinary gaps, speeds,
// accelerations and thresholds of the statistics.
const std::vector<float> kValues = {0.0f,
                                    -0.0f,
                                    std::numeric_limits<float>::denorm_min(),
                                    3 * std::numeric_limits<float>::denorm_min(),
                                    1e-40f,
                                    -1e-40f,
                                    std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                                    std::numeric_limits<float>::min(),
                                    1e-37f,
                                    0.5f,
                                    3.5f,
                                    -4.0f,
                                    13.4f,
                                    20.0f,
                                    100.0f};

TEST(TtcProjection, DoublesGiveTheProcessorsFloatResultBitForBit) {
    // Each operand over the table, the others at a queue's values: a follower
    // with a decayed speed 3.5 m behind a standing leader, threshold 3.5 m.
    const Operands base{1, 3.5f, 1e-40f, 0.0f, 0.0f, 0.0f, 3.5f};
    for (const int mode : {1, 2})
        for (int field = 0; field < 6; ++field)
            for (const float x : kValues) {
                Operands o = base;
                o.mode = mode;
                float* f[] = {&o.gap, &o.v, &o.vl, &o.a, &o.al, &o.h};
                *f[field] = x;
                expect_same(o);
            }
    // Random mixtures of the table's values and random finite floats of
    // every magnitude.
    std::mt19937                                 rng(20261212);
    std::uniform_int_distribution<std::size_t>   pick(0, kValues.size() - 1);
    std::uniform_int_distribution<std::uint32_t> any;
    const auto                                   operand = [&] {
        if (rng() % 2 == 0) return kValues[pick(rng)];
        float x = 0.0f;
        do x = std::bit_cast<float>(any(rng) & 0x3fffffffu); // below 2, every exponent
        while (!std::isfinite(x));
        return rng() % 2 == 0 ? x : -x;
    };
    for (int n = 0; n < 100000; ++n)
        expect_same({n % 2 + 1, operand(), operand(), operand(), operand(), operand(), operand()});
}

} // namespace
} // namespace velm
