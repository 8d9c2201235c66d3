// The command tail, the clock, the random generator and the end of the program.
#include "console/environment.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "console/letter_case.h"
#include "console/run_error.h"

namespace qcar {
namespace {

std::string tail;

class SystemClock : public Clock {
 public:
  LocalTime now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The tm structure counts years from 1900 and months from 0, hence the two additions below.
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            ts.tv_nsec};
  }
};

// Not owned: an installed clock must live until another one or nullptr replaces it. Null means the
// system clock.
Clock* installedClock = nullptr;

Clock& clock() {
  static SystemClock system;
  return installedClock ? *installedClock : system;
}

// The SplitMix64 step. It spreads a small difference between two inputs over the whole result, so
// that nearby seeds start unrelated sequences. The arithmetic is unsigned and wraps by design.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// seedRandom mixes base into every new seed and leaves it unchanged; only resetRandom replaces it.
struct RandomState {
  std::uint64_t base = 0;
  std::uint64_t reseeds = 0;
  std::mt19937_64 engine{0};
};

RandomState& randomState() {
  static RandomState state;
  return state;
}

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

void setCommandArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) joined += ' ';
    joined += arguments[i];
  }
  // A tail of blanks alone finds no start and is erased whole.
  std::size_t start = joined.find_first_not_of(' ');
  joined.erase(0, start == std::string::npos ? joined.size() : start);
  tail = upperCased(joined);
}

std::string commandTail() { return tail; }

void installClock(Clock* c) { installedClock = c; }

void resetRandom(std::uint64_t seed) {
  RandomState& state = randomState();
  state.base = seed;
  // With the count back at zero, the same seed and the same clock readings give the same numbers
  // again, across later calls of seedRandom too.
  state.reseeds = 0;
  state.engine.seed(mix(seed));
}

std::string dateText() {
  LocalTime t = clock().now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}

std::string timeText() {
  LocalTime t = clock().now();
  int seconds = t.hour * 3600 + t.minute * 60 + t.second;
  // Rounding up wraps at midnight: 23:59:59.6 is second 86399, becomes 86400 and shows as
  // 00:00:00.
  if (t.nanosecond >= 500'000'000) seconds = (seconds + 1) % 86400;
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
         twoDigits(seconds % 60);
}

void seedRandom() {
  LocalTime t = clock().now();
  // The seconds are widened before the multiplication, since a day in nanoseconds, about 8.64e13,
  // does not fit in 32 bits.
  std::uint64_t sinceMidnight =
      (static_cast<std::uint64_t>(t.hour * 3600 + t.minute * 60 + t.second)) * 1'000'000'000ULL +
      static_cast<std::uint64_t>(t.nanosecond);
  RandomState& state = randomState();
  // The reseed count keeps two seeds apart even when the clock has not moved between them.
  state.engine.seed(mix(state.base ^ mix(sinceMidnight) ^ mix(~++state.reseeds)));
}

double randomFraction() {
  // The shift keeps the top 53 of 64 bits, as many as a double holds exactly, and the factor is 2
  // to the power -53. The largest result is therefore just below 1 and never rounds up to it.
  return static_cast<double>(randomState().engine() >> 11) * (1.0 / 9007199254740992.0);
}

// An exception rather than exit, so that the destructors of the scopes on the way out run.
void endProgram() { throw ProgramEnd{0}; }

}  // namespace qcar
