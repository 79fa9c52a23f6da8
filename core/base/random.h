#pragma once
// The run's random numbers: one multiplicative congruential generator
// (multiplier 193, modulus 37447) that advances a seed held by its caller, and
// the variates built on one uniform number. Everything is 32-bit integer or
// single-precision arithmetic, so a run is reproduced bit for bit from its
// master file. The variate routines draw nothing themselves; several clamp
// their uniform input and write the clamped value back.
#include "core/model/limits.h"

namespace velm {

// Advances sd by one step and returns a uniform number in 0.00001..0.99999.
// A seed of 0 or below is turned into a positive one (0 continues like 1).
void random(int& sd, float& rnd);

// Derives the six streams seed[1..6] (the table's seed, seed[0] unused) from
// the master file's seed: seed[k] = inseed + 13 (k - 1); inseed is left at
// its start value + 78.
void setseed(int (&seed)[kRandomStreams + 1], int& inseed);

// Standard normal deviate (an inverse logistic curve): random is clamped to
// 0.01..0.99 in place; factor lies within +-2.5815.
void normal(float& random, float& factor);

// Negative exponential deviate of mean 1: random is clamped to 0.01..0.99 in
// place; factor lies within 0.01005..4.6052.
void negexp(float& random, float& factor);

// Lognormal deviate of the given mean (> 0) and coefficient of variation from
// the uniform number percent (clamped in place as by normal).
void lognorm(float mean, float cov, float& percent, float& obs);

// Poisson count of the given mean from the uniform number rnd: an inverse
// search below a mean of 10, the normal approximation (clamping rnd in place)
// from 10 on. Never negative.
void poisson(float& rnd, float mean, int& obs);

} // namespace velm
