// The random generator behind the random choice, seeded from the clock.
#pragma once

#include <cstdint>

namespace qcar {

/// Starts the random generator's sequence afresh from this seed (tests pass their own).
void resetRandom(std::uint64_t seed);
/// Reseeds the generator from the time since midnight (see Clock::sinceMidnight), to the
/// nanosecond.
void seedRandom();
/// The next uniform value in [0, 1).
double randomFraction();

}  // namespace qcar
