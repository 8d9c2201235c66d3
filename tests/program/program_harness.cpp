// The whole program in-process for the program tests: a run, and the rows of the screen it left.
#include "program/program_harness.h"

#include <memory>

#include "system/numbers.h"

namespace qcar::testing {

RunOutcome ProgramTest::run(const std::string& tail, const std::vector<std::string>& keys,
                            std::uint64_t seed) {
  ScriptedRun result = runScripted(tail, keys, seed);
  // Each run replaces the previous screen, and none exists before the first run, so the row and
  // cursor readers need a run first.
  screen_ = std::make_unique<ScreenModel>(result.screen);
  keysLeft_ = result.keysLeft;
  return result.outcome;
}

int ProgramTest::rowHolding(const std::string& text) const {
  // Rows count from 1, which leaves 0 free to mean that no row matched.
  for (int r = 1; r <= ScreenModel::kRows; ++r)
    if (screen_->rowText(r).find(text) != std::string::npos) return r;
  return 0;
}

int ProgramTest::reportedError() const {
  // The closing full stop keeps code 5 from matching a report of error 53.
  for (int code = 1; code <= 255; ++code)
    if (rowHolding("Error Occured: Error number" + numberText(code) + ".") > 0) return code;
  return 0;
}

std::map<std::string, int> ProgramTest::choicesOver(int runs) {
  std::map<std::string, int> counts;
  for (int seed = 1; seed <= runs; ++seed) {
    run("", {}, static_cast<std::uint64_t>(seed));
    std::string tag = readFile("THETAG.TXT");
    // The fixed opening takes 9 bytes, so a 23-character tagline puts the sign-off's CR LF at 32,
    // and 32 - 9 gives its length.
    ++counts[tag.size() > 9 ? tag.substr(9, tag.find("\r\n--- ") - 9) : ""];
  }
  return counts;
}

std::string numberedLines(int count, const std::string& stem) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += stem + std::to_string(i) + "\r\n";
  return bytes;
}

std::string defaultTag(const std::string& tagLine) {
  return " \r \r\n... " + tagLine + "\r\n--- QCAR v1.6 [R]\r\n\r\n";
}

}  // namespace qcar::testing
