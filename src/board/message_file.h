// The message file a tag is appended to (--message): read before anything is chosen, then
// appended to in its own line ends, never created.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qcar {

/// What a message file shows before it is tagged.
struct MessageFacts {
  /// Its last bytes (up to 4 KiB), before its end mark (see endMarkIn) when it has one.
  std::string lastBytes;
};

/// Reads the facts of the message file at this native path, once any append to it that a kill
/// left under way is completed (see completeKilledAppends). A missing or empty file is an
/// aborted message: 53 (76 for a part of the path that is no folder); a file that is no regular
/// file, or that may not be written, raises 75, and another program's record lock on it 70.
/// Nothing is ever created.
MessageFacts readMessageFacts(const std::string& path);

/// Appends the block (lines ended by CR LF or CR, as THETAG.TXT holds them) to the message file
/// in the message's own line ends, those of its first line (CR LF when it has no line end before
/// an end mark): the block's very bytes when the message uses CR LF, else with each line end in
/// the message's form (LF alone, or CR alone), a line end first when the message's last line
/// has none. All or nothing, from an end mark in its last bytes (see appendWholly), and only
/// when untagged, asked under the append lock with the message's last bytes as MessageFacts
/// gives them, says yes: gives whether it appended. A file gone meanwhile raises 53 and is not
/// made again; an exclusive flock or another program's record lock on it raises 70 at once.
bool appendToMessage(const std::string& path, std::string_view block,
                     const std::function<bool(std::string_view lastBytes)>& untagged = {});

}  // namespace qcar
