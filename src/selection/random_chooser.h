// The default way of choosing: a random eligible line of the tagline file.
#pragma once

namespace qcar {

/// Draws lines at random until one may be used, following redirect lines to other tagline
/// files; leaves it in currentTag and closes every file. A file that can never give a line
/// ends the program with a message instead.
void chooseRandomTag();

}  // namespace qcar
