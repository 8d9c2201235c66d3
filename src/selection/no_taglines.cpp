// The screens of a tagline file with nothing to choose: one shape, two texts.
#include "selection/no_taglines.h"

#include <initializer_list>
#include <string>

#include "console/console.h"
#include "settings/settings.h"
#include "system/run_error.h"

namespace qcar {
namespace {

// A bell, the headline printed over the status line in whatever colour that left, the advice
// under it, and the end with nothing written, as the lister's Q.
[[noreturn]] void endWithNothingToChoose(const char* headline,
                                         std::initializer_list<std::string> advice) {
  beep();
  printLine(headline);
  setColor(kNoTaglinesAdvice);
  for (const std::string& line : advice) printLine(line);
  setColor(kLeftAtTheEnd);
  endProgram();
}

}  // namespace

void noTaglines() {
  endWithNothingToChoose("No taglines found!",
                         {"You must specify the PATH and FILE NAME of your taglines file",
                          "  in the last of the " + configFileName() + " file.",
                          "  Taglines cannot be longer than 79 characters."});
}

void noUsableTaglines() {
  endWithNothingToChoose(
      "No usable taglines found!",
      {"  Every line is blank, a comment, a marker, or a redirect to such lines.",
       "  Add taglines to the file named in the last line of " + configFileName() + "."});
}

}  // namespace qcar
