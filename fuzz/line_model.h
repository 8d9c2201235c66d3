// The lines a tagline file holds, worked out byte by byte from the rules readLine documents:
// the oracle the fuzz targets hold the fast readers to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qcar::fuzzing {

/// The lines readLine gives one after another: a CR ends a line and drops one LF right after
/// it; an LF not after such a CR is kept, and so is a CR right after a kept LF; NUL is dropped;
/// Ctrl-Z ends the data; the last line needs no end.
inline std::vector<std::string> modelLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  bool afterEndingCr = false;
  bool afterKeptLf = false;
  for (char c : bytes) {
    if (c == '\0') continue;
    if (c == '\x1a') break;
    if (afterEndingCr) {
      afterEndingCr = false;
      if (c == '\n') continue;
    }
    if (c == '\r' && !afterKeptLf) {
      lines.push_back(line);
      line.clear();
      open = false;
      afterEndingCr = true;
      continue;
    }
    line.push_back(c);
    open = true;
    afterKeptLf = c == '\n';
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace qcar::fuzzing
