// Whole runs that between them show every screen of the program, for the replay tests and the
// byte measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fixed_clock.h"
#include "support/program_run.h"
#include "support/replay_display.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace qcar::testing {

/// One run: the files it finds, its command tail and its keys, after which it ends by itself,
/// as it would in a real terminal.
struct Flow {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string tail;
  std::vector<std::string> keys;
  /// The screen it measures: the frames shown once this many keys were read; none measured
  /// when empty.
  std::optional<std::size_t> screenAfterKeys;
};

/// "Tagline number 1" to "Tagline number 45", each ended by CR LF.
inline std::string numberedTaglines() {
  std::string bytes;
  for (int i = 1; i <= 45; ++i) bytes += "Tagline number " + std::to_string(i) + "\r\n";
  return bytes;
}

/// Every flow, on this tagline file; search texts that find a line of it, and one that finds
/// none.
inline std::vector<Flow> screenFlows(const std::string& taglines = numberedTaglines(),
                                     const std::string& found = "number 33") {
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::pair<std::string, std::string> tags{"TAGLINES", taglines};
  const std::vector<std::string> search = join({{"s"}, typed(found + "\r")});
  const std::size_t searched = search.size();
  std::string other;
  for (int i = 1; i <= 25; ++i) other += "Another file, line " + std::to_string(i) + "\r\n";
  const std::vector<std::string> longEntry =
      typed("A quip typed long enough to wrap " + std::string(60, 'w') + "\b\b\r");
  return {
      {"random finish", {tags}, "", {}, 0},
      {"no taglines", {}, "", {}, 0},
      {"help", {tags}, "/?", {}, 0},
      {"error report", {tags, {"qcar.cfg", "NO\r\n"}}, "", {}, 0},
      {"lister first page", {tags}, "/MENU", {"q"}, 0},
      {"page forward", {tags}, "/MENU", {"+", "q"}, 1},
      {"page back", {tags}, "/MENU", {"+", "-", "q"}, 2},
      {"search match", {tags}, "/MENU", join({search, typed("q\r"), {"q"}}), searched},
      {"search, no match", {tags}, "/MENU", join({{"s"}, typed("zzqqxx\r"), {"q"}}), 8},
      {"search, then Y", {tags}, "/MENU", join({search, typed("y\r")}), searched + 2},
      {"search, N, then Q", {tags}, "/MENU",
       join({{"s"}, typed("number 3\r"), typed("n\rq\r"), {"q"}}), 14},
      {"take by number", {tags}, "/MENU", typed("t3\r"), 3},
      {"take 999", {tags}, "/MENU", typed("t999\r"), 5},
      // The number's echo on the title row runs past column 80: rows 1-24 scroll, and the new
      // row comes in in the prompt's blue.
      {"a number past the row", {tags}, "/MENU", typed("t" + std::string(58, '0') + "3\r"), 59},
      {"random from the lister", {tags}, "/MENU", {"r"}, 1},
      {"another file", {tags, {"OTHER", other}}, "/MENU", join({{"a"}, typed("OTHER\r"), {"q"}}),
       7},
      {"/INPUT prompt", {tags}, "/INPUT", typed("A new quip\r"), 0},
      {"/INPUT finish", {tags}, "/INPUT", longEntry, longEntry.size()},
      {"centre mode", {tags, {"qcar.cfg", "`Centred header\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n"}},
       "", {}, 0},
      {"a tag with rows", {{"TAGLINES", "First row@R@Second row@R@Third row\r\n"}}, "", {}, 0},
  };
}

/// Runs a flow in a fresh folder with the fixed clock, every frame replayed on the display.
inline ScriptedRun runFlow(const Flow& flow, ReplayDisplay& display) {
  ScopedTempDir dir;
  FixedClock clock;
  installClock(&clock);
  for (const auto& [name, bytes] : flow.files) writeFile(name, bytes);
  ScriptedRun run = runScripted(flow.tail, flow.keys, 1, &display);
  installClock(nullptr);
  return run;
}

/// The bytes sent for a flow's measured screen, and the plain writer's for that screen.
inline std::pair<std::size_t, std::size_t> screenBytes(const Flow& flow,
                                                       const ReplayDisplay& display) {
  std::size_t sent = 0;
  std::size_t plain = 0;
  for (const ReplayDisplay::Frame& frame : display.frames) {
    if (frame.keysRead != flow.screenAfterKeys) continue;
    sent += frame.bytes.size();
    plain = frame.plainBytes;
  }
  return {sent, plain};
}

}  // namespace qcar::testing
