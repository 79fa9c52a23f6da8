// Variates no step of a run draws.
#include "core/not_run/spare_draws.h"

#include "core/base/random.h"

#include <algorithm>
#include <cmath>

namespace velm {

// If each draw is uniform on 0..1, twelve of them sum to mean 6 and variance 1, so subtracting 6
// centres the result on zero.
void normal2(int& seed, float& rnd) {
    float sum = 0.0f;
    for (int k = 0; k < 12; ++k) {
        float r = 0.0f;
        random(seed, r);
        sum = sum + r;
    }
    rnd = sum - 6.0f;
}

// With random 0.5 and shift 0.8, factor = 0.8 + 2 × 0.5 × (−0.2) = 0.6.
void uniform(float random, float shift, float& factor) {
    factor = shift + 2.0f * random * (shift - 1.0f);
}

void shfnegexp(float& random, float& shift, float& factor) {
    // Clamping keeps the logarithm finite; random 1e-7 gives −log ≈ 16.1.
    if (random <= 0.0f) random = 1.0e-7f;
    if (random > 1.0f) random = 0.99999988f;
    if (shift < 0.0f) shift = 0.0f;
    if (shift > 1.0f) shift = 1.0f;
    // With shift 0.2 and random 0.5, factor = 0.2 + 0.8 × 0.693 ≈ 0.754.
    factor = shift + (1.0f - shift) * -std::log(random);
}

void randunif(Sim& s, const Array1<float>& tim_1, const Array1<float>& tim_2,
              Array1<float>& tim_out, int car, float fact) {
    constexpr int   kTimeStream = 3;
    constexpr float kSpreadShare = 0.1f; // x above this spreads the time
    constexpr float kLeastSpread = 1.1f; // upper time at least 1.1 tim_1
    // Trips outside 1..kMaxTrips leave tim_out unchanged and advance no stream.
    if (car < 1 || car > kMaxTrips) return;
    int&        sd = s.rndnum.seed[kTimeStream];
    const float x = static_cast<float>(s.oddat.vrnd(car)) / kTripRandomScale;
    const int   last = std::min(s.link2.mlnum, kMaxLinks);
    for (int nl = 1; nl <= last; ++nl) {
        // The negated test also skips a length that is NaN.
        if (!(s.link4.llength(nl) >= 0.0f)) continue;
        float u = 0.0f;
        random(sd, u);
        if (x > kSpreadShare) {
            // With tim_1 10, tim_2 10 and fact 0.5, x2 = max(10, 11) × 1.5 = 16.5, so u 0.4 gives
            // 10 + 0.4 × 6.5 = 12.6.
            const float x2 =
                std::max(tim_2(nl), kLeastSpread * tim_1(nl)) * (1.0f + std::fabs(fact));
            tim_out(nl) = tim_1(nl) + u * (x2 - tim_1(nl));
        } else {
            random(sd, u);
            tim_out(nl) = tim_2(nl);
        }
    }
}

} // namespace velm
