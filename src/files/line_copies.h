// Whether a tagline file already holds a line, whatever its letter case and blanks, read at the
// speed of the line scanner.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace qcar {

/// What two lines must share to be copies: their characters, each line in its own charset, with
/// letter case folded (foldedText), without blanks (spaces, tabs) at either end, each run of
/// blanks inside one blank. NULs are no part of a line.
std::string comparedForm(std::string_view line);

/// What a sweep learns of the charsets of a file's lines on the way: each line with a byte of
/// 128 or more is CP437 or UTF-8 (lineCharset, its NULs no part of it).
struct LineCharsets {
  bool utf8 = false;   ///< a UTF-8 line was seen
  bool cp437 = false;  ///< a CP437 line was seen: no other line need be looked at
  /// Takes in a line of the file.
  void see(const unsigned char* line, std::size_t size);
  /// The charset a line added to the file is written in, so that no line of it is in two:
  /// CP437 when it holds a CP437 line, else UTF-8 when it holds UTF-8 lines; nothing for
  /// plain ASCII.
  std::optional<Charset> charset() const;
};

/// Looks for copies of one line in the bytes of a tagline file, whose lines are those of
/// line_rules.h: CR LF, CR or LF end them, NULs are read past, the data ends at a Ctrl-Z.
///
/// Speed: a printable ASCII line that is a copy holds two bytes of one of the line's words at
/// their distance apart, in some letter case, so only lines that do, or that hold other bytes
/// (NUL, the controls, 127 and up, whose characters only the fold can judge), are compared
/// whole; 16 bytes are tested at a time. When the line gives no such pair (a blank line), every
/// line is compared whole.
class CopyFinder {
 public:
  explicit CopyFinder(std::string_view line);

  /// Whether this stretch of whole lines (see LineStretch) holds a copy; nothing after it is read.
  /// Every line with a byte of 128 or more before the copy is seen by charsets, when given.
  bool holdsCopy(const unsigned char* bytes, std::size_t size, unsigned char byteBefore,
                 bool dataEnds, LineCharsets* charsets = nullptr) const;

 private:
  bool lineIsCopy(const unsigned char* line, std::size_t size, LineCharsets* charsets) const;
  bool hasFormAround(const unsigned char* bytes, std::size_t at, std::size_t size) const;
  bool anyLineIsCopy(const unsigned char* bytes, std::size_t size, unsigned char byteBefore,
                     bool dataEnds, LineCharsets* charsets) const;

  std::string form_;
  bool never_ = false;  // too long for any line
  bool asciiForm_ = true;
  // The two bytes tested, each with 0x20 set, and how far apart they stand; no pair when
  // first_ is 0.
  unsigned char first_ = 0;
  unsigned char second_ = 0;
  std::size_t distance_ = 0;
  std::size_t anchorAt_ = 0;  // where the pair's first byte stands in the form
};

/// Whether the file open on fd holds a copy, in one sweep of its lines (see sweepLines, which
/// passes over lines of more than kMostSweptLineBytes: they are never copies).
bool fileHoldsCopy(int fd, const CopyFinder& finder, off_t dataEnd = -1,
                   LineCharsets* charsets = nullptr);

}  // namespace qcar
