// Measures the bytes qcar sends for each of its screens, in both terminal profiles, beside what
// a plain writer sends for the same screen. Every frame is replayed on the test terminal too,
// so a figure from a frame that came out wrong is refused.
//   qcar_screen_bytes [TAGLINE-FILE [SEARCH-TEXT]]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/screen_flows.h"

int main(int argc, char** argv) {
  using namespace qcar::testing;
  std::string taglines = numberedTaglines();
  std::string found = "number 33";
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qcar_screen_bytes: cannot read %s\n", argv[1]);
      return 1;
    }
    taglines.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    found = argc > 2 ? argv[2] : "computer";
  }
  // The BBS profile on a terminal that wraps at once, the modern one on xterm.
  const TerminalSetup setups[] = {kTerminalSetups[0], kTerminalSetups[2]};
  std::printf("| screen | BBS profile | plain writer | ratio | modern profile | plain writer | ratio |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  int status = 0;
  for (const Flow& flow : screenFlows(taglines, found)) {
    if (!flow.screenAfterKeys) continue;
    std::printf("| %s |", flow.name.c_str());
    for (const TerminalSetup& setup : setups) {
      ReplayDisplay display(setup);
      runFlow(flow, display);
      bool exact = display.terminal.faults.empty();
      for (const ReplayDisplay::Frame& frame : display.frames) exact = exact && frame.differences.empty();
      auto [sent, plain] = screenBytes(flow, display);
      if (!exact) {
        std::fprintf(stderr, "qcar_screen_bytes: %s on the %s came out wrong\n", flow.name.c_str(),
                     setup.name);
        status = 1;
      }
      // A flow whose keys the file does not answer as the tests' file does never reaches its
      // screen.
      if (sent == 0)
        std::printf(" - | - | - |");
      else
        std::printf(" %zu | %zu | %.2f |", sent, plain, double(sent) / double(plain));
    }
    std::printf("\n");
  }
  return status;
}
