// Appends that are all or nothing: under a lock that qcar's appenders take turns on, from an
// end mark, never joining the last line, taken back whole when a write fails, and recorded
// beside the file while under way, so that one that a kill tore is completed by the next.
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

/// True when another program holds a record lock anywhere on the file.
bool foreignRecordLock(int fd);
/// Raises 70 when another program holds a record lock anywhere on the file.
void refuseRecordLocked(int fd);

/// Asked under the append lock, before anything is cut or written, with the file's descriptor
/// and where its data ends (at its end mark, or its length): false appends nothing. Whatever it
/// reads there, no other qcar changes meanwhile.
using AppendCheck = std::function<bool(int fd, off_t dataEnd)>;

/// Appends the data to the file open on fd (opened without O_APPEND) at this native path,
/// under the append lock, so that no other qcar's append comes between its writes: from its
/// end mark when it has one (see endMarkIn), after a line end (CR LF, or the one given) when
/// its last line has no end. What it must read it reads whole, again after a short read. The
/// end mark and what follows it stay until the new text is there, and while the append is
/// under way a record of it stands beside the file (a temporary, see temporaries.h), from
/// which the next append to the file completes it should this one be killed; a write that
/// fails leaves the file as it was and raises its error, as does a read that fails. Gives
/// false, having changed nothing, when the check said no. A device is written to as it is, in
/// one write.
bool appendWholly(int fd, const std::string& path, std::string_view data,
                  std::string_view lineEnd = "\r\n", const AppendCheck& check = {});

/// Under the append lock, completes every append to the file open on fd (for writing) at this
/// native path that a kill left under way, and clears the records of those it left whole, as
/// the next appendWholly would: for a reader that must see the file as its appends leave it.
/// Another program's record lock raises 70, as for an append.
void completeKilledAppends(int fd, const std::string& path);

}  // namespace qcar
