// The command tail, the clock, random numbers and the end of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qcar {

/// Sets the tail from the arguments after the program's own options, joined with blanks.
void setCommandArguments(const std::vector<std::string>& arguments);
/// The command tail: leading blanks skipped, a-z upper-cased, trailing blanks kept.
std::string commandTail();

/// A moment of local time.
struct LocalTime {
  int year = 1994, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  long nanosecond = 0;
};

/// Where the time of day comes from: the system, or a fixed clock in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
};

/// Makes this clock the one the program reads; nullptr goes back to the system clock.
void installClock(Clock* clock);
/// Starts the random generator's sequence afresh from this seed (tests pass their own).
void resetRandom(std::uint64_t seed);

/// Month, day and year: "12-24-2026".
std::string dateText();
/// Hours, minutes and seconds, hundredths of 50 or more adding a second: "09:05:33".
std::string timeText();
/// Reseeds the generator from the time since midnight, to the nanosecond.
void seedRandom();
/// The next uniform value in [0, 1).
double randomFraction();

/// Ends the program: unwinds to main, which closes every file and exits with status 0.
[[noreturn]] void endProgram();

}  // namespace qcar
