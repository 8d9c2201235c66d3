// Bytes of text files and the lines in them, written out by hand: the table that the line rules
// and every reader built on them (readLine, countLines, skipLines, the fast scan) are held to.
#pragma once

#include <string>
#include <vector>

namespace qcar::testing {

struct LineCase {
  std::string bytes;
  std::vector<std::string> lines;
};

inline const std::vector<LineCase>& lineCases() {
  using namespace std::string_literals;
  static const std::vector<LineCase> cases = {
      // DOS files.
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\r\r\n", {"a", ""}},
      {"\r\n\r\n", {"", ""}},
      {"  two spaces  \r\n", {"  two spaces  "}},
      {"\xb0\xdb\x01\x1b[2J\r\n", {"\xb0\xdb\x01\x1b[2J"}},  // other control bytes are text
      // A CR alone, an LF alone, and the two mixed.
      {"a\rb\r", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\nc\n", {"a", "b", "c"}},
      {"  two  \n", {"  two  "}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two ends: only CR LF is one
      {"a\n\rb\r\n", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"\n\n\r\r", {"", "", "", ""}},
      {"\n\n\n", {"", "", ""}},
      {"\r\r\r", {"", "", ""}},
      {"\r\n\r\n\r\n", {"", "", ""}},
      {"\r\n\n\r", {"", "", ""}},
      {"a\r\n\nb\r\n", {"a", "", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\nb\nc\rd\n\n", {"a", "b", "c", "d", ""}},
      // The last line needs no end.
      {"a\r\nb", {"a", "b"}},
      {"a", {"a"}},
      {"", {}},
      // NUL is dropped wherever it stands, even between a CR and its LF.
      {"a\0b\r\n"s, {"ab"}},
      {"a\r\0\nb"s, {"a", "b"}},
      {"a\r\0\0\n\nb"s, {"a", "", "b"}},
      {"a\r\n\0"s, {"a"}},
      {"\0\0"s, {}},
      {"\0\n"s, {""}},
      {"a\n\0\rb"s, {"a", "", "b"}},  // after an LF, a NUL and a CR are another end
      // Ctrl-Z ends the data.
      {"a\r\nb\x1a" "c\r\n", {"a", "b"}},
      {"a\r\x1a\n", {"a"}},
      {"\x1a" "a\r\n", {}},
  };
  return cases;
}

}  // namespace qcar::testing
