// The system clock in local time, and the date and time as the tag shows them.
#include "system/clock.h"

#include <cstdio>
#include <ctime>

namespace qcar {
namespace {

class SystemClock : public Clock {
 public:
  LocalTime now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            ts.tv_nsec};
  }
  // Midnight by UTC: a seed needs a moment that two runs a moment apart do not share, which
  // any midnight gives, and the local one would cost the time zone file at every run.
  std::uint64_t sinceMidnight() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec % 86400) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(ts.tv_nsec);
  }
};

Clock* installedClock = nullptr;

Clock& clock() {
  static SystemClock system;
  return installedClock ? *installedClock : system;
}

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::uint64_t Clock::sinceMidnight() {
  LocalTime t = now();
  return static_cast<std::uint64_t>(t.hour * 3600 + t.minute * 60 + t.second) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(t.nanosecond);
}

void installClock(Clock* c) { installedClock = c; }

std::uint64_t nanosecondsSinceMidnight() { return clock().sinceMidnight(); }

std::string dateText() {
  LocalTime t = clock().now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}

std::string timeText() {
  LocalTime t = clock().now();
  int seconds = t.hour * 3600 + t.minute * 60 + t.second;
  if (t.nanosecond >= 500'000'000) seconds = (seconds + 1) % 86400;
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
         twoDigits(seconds % 60);
}

}  // namespace qcar
