// The charset of a message's own text, as its bytes tell it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace qcar {

/// The charset of a message text: UTF-8 when it is well-formed UTF-8 holding a character of
/// two bytes or more, CP437 when it holds bytes 128-255 that are not UTF-8; nothing for plain
/// ASCII, which is both.
std::optional<Charset> textCharset(std::string_view text);

/// The charset of the message file at this native path, its text taken up to an end mark
/// (Ctrl-Z) among its last 128 bytes; nothing when the file cannot be read or tells nothing.
/// A message past 16 MiB is judged by its first 16 MiB.
std::optional<Charset> messageCharset(const std::string& path);

}  // namespace qcar
