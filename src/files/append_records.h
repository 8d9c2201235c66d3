// Records of appends under way, beside the file they go to, from which the next append to it
// completes one that a kill tore (see appendWholly).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "files/temporaries.h"

namespace qcar {

/// What an append under way will leave, kept beside the file while it is written: the file it
/// goes to, where it writes, the bytes it writes there and those it writes over, and the bytes
/// before it, by which a later append knows the file for the one this was made for.
struct AppendRecord {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  off_t start = 0;      // where the bytes go: the end mark, or the end
  off_t oldSize = 0;    // the file's length before
  off_t finalSize = 0;  // its length once the append is whole
  std::string before;   // up to kEndMarkWindow bytes before start
  std::string oldTail;  // the bytes from start to oldSize: the end mark and what followed it
  std::string written;  // the bytes written at start
};

/// Writes the record of an append about to be written, as a temporary beside the file at this
/// native path (its folder claimed); fd -1 when none can be made (a folder that may not be
/// written, a full disk): the append goes on without one.
Temporary recordAppend(const std::string& path, const AppendRecord& record);
/// Removes the record of an append that is whole, or taken back. Never fails.
void dropRecord(Temporary& record);
/// Deals with the record at this path of an append to the file open on fd (for writing, under
/// the append lock) whose writer is gone: the append is completed when the file still shows it
/// under way, and the record goes; so does one of another file, or of this one since changed by
/// someone else, or one its writer never finished. One whose writer lives is left as it is.
void mendFrom(const std::string& recordPath, int fd);

}  // namespace qcar
