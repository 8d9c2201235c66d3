// The time of day: the system's local time, or a fixed clock in tests.
#pragma once

#include <cstdint>
#include <string>

namespace qcar {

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
  /// Nanoseconds since midnight, for a seed; by default since the midnight of now().
  virtual std::uint64_t sinceMidnight();
};

/// Makes this clock the one the program reads; nullptr goes back to the system clock.
void installClock(Clock* clock);
/// Nanoseconds since midnight by the clock in use, for a seed that differs from one moment to
/// the next.
std::uint64_t nanosecondsSinceMidnight();

/// Month, day and year: "12-24-2026".
std::string dateText();
/// Hours, minutes and seconds, hundredths of 50 or more adding a second: "09:05:33".
std::string timeText();

}  // namespace qcar
