// Typing a new tagline: the prompt, the yellow echo and the append to the tagline file.
#include "selection/tag_entry.h"

#include "console/console.h"
#include "selection/tagline_adding.h"
#include "settings/settings.h"
#include "system/numbers.h"
#include "system/run_state.h"
#include "text/charset.h"

namespace qcar {

void enterTag() {
  printLine();
  printLine();
  setColor(kEntryAdvice);
  // Advice only: the room the prefix leaves on an 80-column line, accent and all.
  double room = 80.0 - static_cast<double>(
                           textColumns(settings.tagPrefix, lineCharset(settings.tagPrefix)));
  printLine("Enter your tagline on the line below (You have" + numberText(room) +
            " characters.)");
  setColor(kEntryEcho);
  currentTag = readKeyboardLine("");
  addToTaglineFile(currentTag, LineSource::Typed);
}

}  // namespace qcar
