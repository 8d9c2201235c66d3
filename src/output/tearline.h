// The tearline that names the program under every tag, and how a message's line is known for
// one of ours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qcar {

/// The tearline's product word and version, before and after the edition suffix.
inline constexpr std::string_view kTearlineStart = "--- QCAR";
inline constexpr std::string_view kTearlineEnd = " v1.6 [R]";
/// What Synchronet stores for the "---" that begins a post's tearline.
inline constexpr std::string_view kStoredTearlineMark = "-+-";
/// What follows the tearline's text in centre mode, where blanks stand before it too.
inline constexpr std::string_view kCentredTearlineEnd = " ---";

/// "--- QCAR", the edition suffix, " v1.6 [R]".
std::string tearlineText(std::string_view editionSuffix);

/// Whether a line is a tearline of ours for one of these editions, as written plainly or in
/// centre mode, or as Synchronet stores it in a post ("-+- QCAR ...").
bool isOurTearline(std::string_view line, const std::vector<std::string>& editionSuffixes);
/// The same for every edition a switch can name (editionSuffixes in settings.h).
bool isOurTearline(std::string_view line);

}  // namespace qcar
