// The whole program in-process on a scripted console, its frames optionally replayed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flow/driver.h"
#include "support/replay_display.h"
#include "support/scripted_console.h"
#include "system/command_tail.h"
#include "system/random_numbers.h"

namespace qcar::testing {

/// What a run left behind.
struct ScriptedRun {
  RunOutcome outcome;
  ScreenModel screen;
  std::size_t keysLeft = 0;
  /// The run asked for a key after the last one: it ended because the keys did.
  bool ranOutOfKeys = false;
};

/// Runs the program with this tail (as typed after the program name), these keys and this
/// seed, in the working folder and with the clock installed; every frame goes to replay too
/// when one is given.
inline ScriptedRun runScripted(const std::string& tail, const std::vector<std::string>& keys,
                               std::uint64_t seed, ReplayDisplay* replay = nullptr) {
  ScriptedConsole console;
  console.keys().add(keys);
  if (replay) {
    console.display().also = replay;
    replay->keysRead = [&console] { return console.keys().read(); };
  }
  setCommandArguments(tail.empty() ? std::vector<std::string>{} : std::vector<std::string>{tail});
  resetRandom(seed);
  RunOutcome outcome = runQcar();
  // As main does: the last screen is shown when the run is over.
  qcar::console().present();
  if (replay) replay->keysRead = nullptr;
  return {outcome, console.screen(), console.keys().left(),
          console.keys().asked() > console.keys().read()};
}

}  // namespace qcar::testing
