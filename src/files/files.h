// Numbered text files: DOS open modes and sharing, line reading, appending and writing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_rules.h"
#include "text/charset.h"

namespace qcar {

enum class FileMode { Input, Output, Append, RandomAccess };
enum class FileAccess { Unstated, Read, Write, ReadWrite };
enum class FileSharing { Unstated, Shared };

/// The lowest file number from 1 to 255 that is not open.
int freeFileNumber();
/// Opens a DOS path under a number. Input needs the file. Output removes the file and writes
/// a new one beside it, put in its place whole when closed; a link of that name is replaced,
/// never written through. Append and random-access create the file when missing, never
/// through a link that leads nowhere (random access then measures 0). Shared takes a shared
/// lock, unstated an exclusive one; a conflict, or another program's record lock on a file to
/// append to, raises 70 at once.
void openFile(std::string_view path, int number, FileMode mode, FileAccess access,
              FileSharing sharing);
/// As openFile, for a native path (one a sysop gave on the command line): taken as written,
/// with none of the DOS name rules.
void openNativeFile(std::string_view path, int number, FileMode mode, FileAccess access,
                    FileSharing sharing);
/// Flushes and closes, putting an output file in place; an unopened number is ignored.
void closeFile(int number);
/// Closes every open file, flushing each.
void closeAllFiles();
/// Removes what stands at this native path: a file, or a link itself and never what it leads to.
/// Nothing there is no error; a folder, or one that may not be written, raises 75.
void removeFile(const std::string& path);
/// What tells one file from another: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
/// The identity of the file of this status.
FileIdentity identityOf(const struct stat& status);
/// The file that stands at this native path now, a link followed; nothing when none does.
std::optional<FileIdentity> identityOf(const std::string& path);
/// Removes what stands at this native path when it is still that file (and never through a
/// link); fails at nothing, since it only ever tidies up after a failure.
void removeIfStill(const std::string& path, FileIdentity identity);
/// Holds every later open of this native path to be read (Input or RandomAccess, by openFile or
/// openNativeFile) to this very file: its last part is never followed as a link, and any other
/// file that stands there by then is taken for none (53). For a file that was checked for a
/// caller; the hold lasts until abandonAllFiles.
void holdPath(const std::string& path, FileIdentity identity);
/// Closes every open file and ignores what fails: the last act before the program ends. An
/// output file still open is dropped, never put in place: the run did not finish it.
void abandonAllFiles();

/// The next line by the rules of line_rules.h: up to a CR LF, a CR or an LF, NUL dropped, a
/// Ctrl-Z ending the data. Nothing left raises 62; a line over kMaxLineLength bytes raises 14.
std::string readLine(int number);
/// True when no data is left to read.
bool atEndOfFile(int number);
/// Reads and drops this many lines, as as many readLine calls would, without keeping them.
void skipLines(int number, std::uint64_t count);
/// Reads to the end and gives how many readLine calls that took.
std::uint64_t countLines(int number);
/// Goes back to the start of an input file, as if it had just been opened: what is read next
/// comes from the file opened, whatever its name names by now.
void rewindFile(int number);
/// The file's length in bytes.
std::int64_t fileLength(int number);
/// The length of the regular file a DOS path names where it is there as written (every part in
/// its own letter case, no link at the end), found by the one look that resolving the path
/// takes, with no open; nothing where the path names anything else or nothing.
std::optional<std::int64_t> lengthAsWritten(std::string_view dosPath);

/// Writes the bytes with no line end. To an append file each call is one append, all or
/// nothing, after a CR LF when the file's last line has no end (see appendWholly), so each
/// starts a line of its own.
void writeText(int number, std::string_view text);
/// Writes the text, then CR LF.
void writeLine(int number, std::string_view text);
/// Appends a tagline, then CR LF, as writeLine does to an append file, in the charset of the
/// file's lines (see LineCharsets; fallback for a file of plain ASCII), unless the file holds a
/// copy of it already (see CopyFinder). Both are found in one sweep of the file under the
/// append lock, so that runs adding one line at once add it once; a line of other than plain
/// ASCII that turns out to need the other charset is looked for again in that one. Gives whether
/// the line was appended; a file not opened to append raises 54.
bool addLineOnce(int number, std::string_view line, Charset fallback);
/// Whether the open file holds a copy of the line (see CopyFinder), in one sweep from its start
/// whatever its reading position.
bool holdsLine(int number, std::string_view line);

}  // namespace qcar
