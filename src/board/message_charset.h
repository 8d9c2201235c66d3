// The charset of a message's own text, as its bytes tell it.
#pragma once

#include <optional>
#include <string>

#include "text/charset.h"

namespace qcar {

/// The charset of the message file at this native path, its text taken up to an end mark
/// (Ctrl-Z) among its last 128 bytes; nothing when the file cannot be read or tells nothing.
/// A message past 16 MiB is judged by its first 16 MiB.
std::optional<Charset> messageCharset(const std::string& path);

}  // namespace qcar
