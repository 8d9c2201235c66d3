// The whole program in-process: a command tail, scripted keys, a fixed clock, a seeded
// generator and a temporary working folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/caller_name.h"
#include "flow/driver.h"
#include "output/message_tag.h"
#include "settings/settings.h"
#include "support/fixed_clock.h"
#include "support/program_run.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "system/clock.h"
#include "system/run_state.h"

namespace qcar::testing {

/// Runs the program as a test wants it, then lets the test read the screen and the files.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    installClock(&clock_);
    resetRunState();
  }
  ~ProgramTest() override {
    installClock(nullptr);
    resetRunState();
  }

  /// Runs with this tail (as typed after the program name) and these keys.
  RunOutcome run(const std::string& tail = "", const std::vector<std::string>& keys = {},
                 std::uint64_t seed = 1);
  /// The screen as the run left it.
  const ScreenModel& screen() const { return *screen_; }
  /// A row without its trailing blanks.
  std::string row(int r) const { return rowOf(*screen_, r); }
  /// The first row holding this text, or 0.
  int rowHolding(const std::string& text) const;
  /// The error number the report on the screen shows, or 0 when there is no report.
  int reportedError() const;
  /// How often each tag line was written over runs with no switches seeded 1 to runs; a run
  /// that leaves no THETAG.TXT counts under "".
  std::map<std::string, int> choicesOver(int runs);
  /// The cursor as the run left it.
  int cursorRow() const { return screen_->cursorRow(); }
  int cursorColumn() const { return screen_->cursorColumn(); }
  /// How many keys the run left unread.
  std::size_t keysLeft() const { return keysLeft_; }

  ScopedTempDir dir_;
  FixedClock clock_;

 private:
  std::unique_ptr<ScreenModel> screen_;
  std::size_t keysLeft_ = 0;
};

/// The bytes of THETAG.TXT for the default settings and this tag line.
std::string defaultTag(const std::string& tagLine);

/// "Tagline 1" to "Tagline <count>" (or another stem), each ended by CR LF: a tagline file.
std::string numberedLines(int count, const std::string& stem = "Tagline ");

}  // namespace qcar::testing
