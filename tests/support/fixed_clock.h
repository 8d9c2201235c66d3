// A clock that always says the same moment: Friday 24 December 1999, 13:45:30.25.
#pragma once

#include "system/clock.h"

namespace qcar::testing {

class FixedClock : public Clock {
 public:
  LocalTime now() override { return time; }
  LocalTime time{1999, 12, 24, 13, 45, 30, 250'000'000};
};

}  // namespace qcar::testing
