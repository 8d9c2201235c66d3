// Writing files so that no reader ever meets a half: a new file renamed into place once whole,
// appends that are all or nothing, and other programs' record locks found at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace qcar {

/// qcar's appenders hold a write lock on this one byte, far past the end of any real file,
/// while they cut an end mark and write a line. No other program locks there, so a lock on
/// this byte alone is another qcar's; any other record lock on the file is another program's.
constexpr std::int64_t kAppendLockByte = std::numeric_limits<std::int64_t>::max() / 2;

/// A file written under a name of its own beside the file it is to replace.
struct Replacement {
  int fd = -1;            ///< open while unfinished
  std::string path;       ///< the name it takes once whole
  std::string temporary;  ///< its name until then
};

/// Removes what stands at path (a file, or a link itself and never what it points to) and
/// creates an empty file of a unique name beside it, with O_EXCL. A missing folder raises 76;
/// a folder that may not be written, a read-only file, a folder or a device at path raise 75.
Replacement startReplacement(const std::string& path);
/// Closes the finished file and renames it into place; when that fails, removes it and raises.
void finishReplacement(Replacement& replacement);
/// Closes and removes an unfinished file. Never fails.
void dropReplacement(Replacement& replacement);

/// True when another program holds a record lock anywhere on the file.
bool foreignRecordLock(int fd);
/// Raises 70 when another program holds a record lock anywhere on the file.
void refuseRecordLocked(int fd);

/// writeAll through the file seam, stopping where the file takes nothing: gives 0 or the errno
/// that stopped it.
int writeWholly(int fd, std::string_view data);

/// Asked under the append lock, before anything is cut or written, with the file's descriptor
/// and where its data ends (at its end mark, or its length): false appends nothing. Whatever it
/// reads there, no other qcar changes meanwhile.
using AppendCheck = std::function<bool(int fd, off_t dataEnd)>;

/// Appends the data in one write under the append lock: from an end mark (Ctrl-Z) in the last
/// kEndMarkWindow bytes when there is one, after a line end (CR LF, or the one given) when the
/// file's last line has no end. What it must read it reads whole, again after a short read. A
/// write that fails leaves the file as it was, the end mark put back, and raises its error, as
/// does a read that fails. Gives false, having changed nothing, when the check said no.
bool appendWholly(int fd, std::string_view data, std::string_view lineEnd = "\r\n",
                  const AppendCheck& check = {});

}  // namespace qcar
