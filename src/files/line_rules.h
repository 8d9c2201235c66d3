// The line rules of every text file qcar reads, in one place. readLine, atEndOfFile,
// skipLines and countLines all go by them; the fast scans in line_scan.cpp are held to them by
// tests and by the fuzzer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qcar {

/// Longest line readLine returns; a longer one raises 14 when its text is read.
constexpr std::size_t kMaxLineLength = 32767;

/// The end mark, Ctrl-Z: readers take nothing after it.
constexpr unsigned char kEndMark = 26;
/// An append writes from the first end mark among a file's last this many bytes, and only such
/// a mark ends a message: one further back is text to the append and the repeat check alike.
constexpr std::size_t kEndMarkWindow = 128;

/// Where, in these last bytes of a file, its end mark stands: the first Ctrl-Z among the last
/// kEndMarkWindow of them; npos when they hold none.
constexpr std::size_t endMarkIn(std::string_view lastBytes) {
  std::size_t from = lastBytes.size() > kEndMarkWindow ? lastBytes.size() - kEndMarkWindow : 0;
  return lastBytes.find(static_cast<char>(kEndMark), from);
}

/// Whether this byte is a CR or an LF, which end lines: either ends one, but the LF of a CR LF
/// (see stepLine).
constexpr bool isLineEndByte(unsigned char b) { return b == '\r' || b == '\n'; }

/// Where the rules stand between two bytes of a file.
struct LineScanState {
  /// The last data byte was a CR, so an LF right after it belongs to the same line end.
  bool dropLineFeed = false;
  /// Data has come since the last line end: a last line without an end is pending.
  bool lineOpen = false;
  /// A Ctrl-Z was met: the data is over.
  bool ended = false;
};

/// What one byte is to the rules.
enum class LineByte {
  Text,     // belongs to the line's text
  Dropped,  // read past: a NUL, or the LF of a CR LF
  LineEnd,  // ends the line
  DataEnd,  // a Ctrl-Z, or any byte after one: nothing from there on is read
};

/// The rules, one byte at a time. A CR LF, a CR alone or an LF alone ends a line, so DOS,
/// old Macintosh and Linux files all read line by line; a NUL is dropped wherever it stands
/// (a CR, NULs and an LF are still one line end); a Ctrl-Z ends the data; the last line needs
/// no end.
constexpr LineByte stepLine(unsigned char b, LineScanState& s) {
  if (s.ended) return LineByte::DataEnd;
  if (b == 0) return LineByte::Dropped;
  if (b == kEndMark) {
    s.ended = true;
    return LineByte::DataEnd;
  }
  bool afterCr = s.dropLineFeed;
  s.dropLineFeed = false;
  if (b == '\n' && afterCr) return LineByte::Dropped;
  if (isLineEndByte(b)) {
    s.dropLineFeed = b == '\r';
    s.lineOpen = false;
    return LineByte::LineEnd;
  }
  s.lineOpen = true;
  return LineByte::Text;
}

/// What a Ctrl-Z is to linesOf.
enum class CtrlZ {
  EndsTheData,  // as readLine takes it
  IsText,       // in bytes already cut at their end mark (endMarkIn), where one is text
};

/// The lines that these bytes hold, as readLine gives them one after another, whatever their
/// length; a Ctrl-Z among them as said.
inline std::vector<std::string> linesOf(std::string_view bytes, CtrlZ ctrlZ = CtrlZ::EndsTheData) {
  std::vector<std::string> lines;
  std::string line;
  LineScanState s;
  for (char c : bytes) {
    if (ctrlZ == CtrlZ::IsText && static_cast<unsigned char>(c) == kEndMark) {
      s.dropLineFeed = false;
      s.lineOpen = true;
      line.push_back(c);
      continue;
    }
    LineByte kind = stepLine(static_cast<unsigned char>(c), s);
    if (kind == LineByte::DataEnd) break;
    if (kind == LineByte::Text) line.push_back(c);
    if (kind == LineByte::LineEnd) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (s.lineOpen) lines.push_back(std::move(line));
  return lines;
}

}  // namespace qcar
