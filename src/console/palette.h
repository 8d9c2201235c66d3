// Every use of colour on the program's screens and the DOS colours it takes: a colour scheme is
// this one table.
#pragma once

#include <optional>

namespace qcar {

/// The colours one use sets: a foreground 0-15 (plus 16 to blink) and a background 0-7; an
/// empty one keeps what the screen has.
struct Colors {
  std::optional<int> foreground = std::nullopt;
  std::optional<int> background = std::nullopt;
};

// The banner on rows 1-4: the screen is cleared in its background first.
inline constexpr Colors kBannerBackground{std::nullopt, 0};
inline constexpr Colors kBannerBorder{1};
inline constexpr Colors kBannerTitle{11};

// The status lines in square brackets on row 5, and the one under the block that says the line
// for the tagline file was in it already.
inline constexpr Colors kStatus{8};
inline constexpr Colors kAlreadyInTagFile{8, 0};

// The block as it was written, between two double rules, and the help hint under it.
inline constexpr Colors kPreviewRule{9, 0};
inline constexpr Colors kPreview{15, 0};
inline constexpr Colors kHelpHint{9};

// The advice under "No taglines found!" and its like, and under a message that already ends in
// a tagline.
inline constexpr Colors kNoTaglinesAdvice{10};
inline constexpr Colors kAlreadyTagged{10};

// What the program leaves for whatever runs after it: DOS's own grey on black.
inline constexpr Colors kLeftAtTheEnd{7, 0};

// The error report.
inline constexpr Colors kErrorNumber{28};
inline constexpr Colors kErrorCauses{12};

// The help screen.
inline constexpr Colors kHelpHeading{14};
inline constexpr Colors kHelpSwitch{11};
inline constexpr Colors kHelpText{9};
inline constexpr Colors kHelpAdvice{11};
inline constexpr Colors kHelpManual{15};

// The lister: numbered lines, the menu's frame and text, the title row and the prompts on it.
inline constexpr Colors kListerNumber{5};
inline constexpr Colors kListerLine{13};
inline constexpr Colors kListerFrame{9, 0};
inline constexpr Colors kListerMenu{11};
inline constexpr Colors kListerTitle{15, 1};
inline constexpr Colors kListerPageNumber{std::nullopt, 0};
inline constexpr Colors kListerPrompt{15, 1};
inline constexpr Colors kListerAfterPrompt{std::nullopt, 0};
// The screen cleared once a line is taken by its number or the file ends.
inline constexpr Colors kListerChosen{15};

// The entry screen: the advice on the room left, and the line as it is typed.
inline constexpr Colors kEntryAdvice{15};
inline constexpr Colors kEntryEcho{14};

}  // namespace qcar
