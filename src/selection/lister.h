// The tagline lister of "/MENU": pages of numbered lines under a one-key menu.
#pragma once

namespace qcar {

/// Lists the tagline file a page at a time and lets the user take a line by number, search,
/// page, switch files, draw at random or quit; leaves the choice in currentTag.
void runLister();

}  // namespace qcar
