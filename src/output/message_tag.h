// The message that --message names: checked before anything is chosen, and tagged with the
// block of THETAG.TXT once that is whole.
#pragma once

#include <string>
#include <string_view>

namespace qcar {

/// Makes the run tag the message file at this native path (--message); empty for none.
void setMessageFile(std::string path);

/// Before anything is chosen: a missing or empty message raises 53 (an aborted message is never
/// tagged). A message that already ends in a block of ours (saved again after an earlier run
/// tagged it; blank lines, and tearlines and origin lines that others add after a message,
/// aside) keeps that one: the run says so and ends, as the lister's Q does. Without a message,
/// nothing.
void checkMessage();

/// Appends the block to the message in the message's own line ends, all or nothing, unless the
/// message ends in a block of ours by then (decided under the append lock, so that runs at once
/// on one message add one): gives whether it appended. A run without a message appends nothing.
bool tagMessage(std::string_view block);

}  // namespace qcar
