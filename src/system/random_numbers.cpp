// A 64-bit Mersenne Twister, seeded from the time since midnight mixed with a base and a count.
#include "system/random_numbers.h"

#include <random>

#include "system/clock.h"

namespace qcar {
namespace {

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

struct RandomState {
  std::uint64_t base = 0;
  std::uint64_t reseeds = 0;
  std::mt19937_64 engine{0};
};

RandomState& randomState() {
  static RandomState state;
  return state;
}

}  // namespace

void resetRandom(std::uint64_t seed) {
  RandomState& state = randomState();
  state.base = seed;
  state.reseeds = 0;
  state.engine.seed(mix(seed));
}

void seedRandom() {
  std::uint64_t sinceMidnight = nanosecondsSinceMidnight();
  RandomState& state = randomState();
  // The reseed count keeps two seeds apart even when the clock has not moved between them.
  state.engine.seed(mix(state.base ^ mix(sinceMidnight) ^ mix(~++state.reseeds)));
}

double randomFraction() {
  return static_cast<double>(randomState().engine() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace qcar
