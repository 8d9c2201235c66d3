// Writing files so that no reader ever meets a half: a new file renamed into place once whole,
// and defaults put where no file is without ever taking the place of one being saved.
#pragma once

#include <string>
#include <string_view>

#include "files/temporaries.h"

namespace qcar {

/// A file written under a name of its own beside the file it is to replace.
struct Replacement {
  int fd = -1;            ///< open while unfinished
  std::string path;       ///< the name it takes once whole
  std::string temporary;  ///< its name until then
  FolderClaim claim;      ///< held on its folder until the temporary's name is gone
};

/// Removes what stands at path (a file, or a link itself and never what it points to) and
/// creates an empty file of a unique name beside it, with O_EXCL. A missing folder raises 76;
/// a folder that may not be written, a read-only file, a folder or a device at path raise 75.
Replacement startReplacement(const std::string& path);
/// Closes the finished file and renames it into place; when that fails, removes it and raises.
void finishReplacement(Replacement& replacement);
/// Closes and removes an unfinished file. Never fails.
void dropReplacement(Replacement& replacement);

/// What became of a file of defaults to be put where none is (fillIn).
enum class FillIn {
  Written,  ///< they stand there now
  Found,    ///< a file of someone else's came there meanwhile: read that one
  Left,     ///< the empty file there may be in the middle of being saved: left as it is
};

/// How long an empty file that changed is taken to be in the middle of being saved in place: an
/// editor, or "cat >", empties it first and writes after.
inline constexpr int kSavingMinutes = 1;

/// Puts a file holding these bytes at this native path, whole or not at all, where no file is,
/// or in place of the empty file there (a link of that name is replaced, never written
/// through). Never where a file appears meanwhile (Found), and never in place of an empty file
/// that may be in the middle of being saved (Left): one that changed in the last
/// kSavingMinutes, that another program holds open to write, or that is written to while the
/// defaults go in (then it is put back). An empty file that may not be written raises 75, as
/// anything else at path does; a folder that refuses, a full disk raise their errors.
FillIn fillIn(const std::string& path, std::string_view bytes);

}  // namespace qcar
