// Prints a run-time error's number and its likely causes, then ends the run.
#include "flow/error_report.h"

#include <initializer_list>

#include "console/console.h"
#include "system/numbers.h"
#include "system/run_error.h"

namespace qcar {
namespace {

constexpr const char* kInternal = "Internal QCAR error. Notify Author.";
constexpr const char* kMemory = "Not enough memory!";
constexpr const char* kNotFound = "File not found! Could be THETAG.TXT or your tagline file.";
constexpr const char* kSharing =
    "Sharing error. Are you multitasking? Don't run me in more than one window!";
constexpr const char* kDiskNotReady = "Disk not ready. If running from floppy, keep it in there!";
constexpr const char* kHardDrive = "If you are running of a hard drive, this error shouldn't occur!";
constexpr const char* kPath = "Path not found. Try it again some other time...!";

// Both bounds are inclusive, and an empty list means the code has no known cause. The list does
// not own its strings' array, so a row must be built in place from braces, as in kCauses, for that
// array to live as long as the row.
struct CauseRow {
  int first, last;
  std::initializer_list<const char*> lines;
};

// Every code from 1 to 255 falls in exactly one row.
const CauseRow kCauses[] = {
    {1, 6, {kInternal}},   {7, 7, {kMemory}},   {8, 52, {kInternal}},
    {53, 53, {kNotFound}}, {54, 59, {kInternal}}, {60, 69, {}},
    {70, 70, {kSharing}},  {71, 71, {kDiskNotReady, kHardDrive}},
    {72, 75, {kInternal}}, {76, 76, {kPath}},   {77, 255, {}},
};

}  // namespace

void reportError(int code) {
  printLine();
  setColor(kErrorNumber);
  printLine("Error Occured: Error number" + numberText(code) + ".");
  setColor(kErrorCauses);
  printLine("Possible Causes:");
  // The search does not stop at a match, so overlapping rows would both print. Code 71 gives two
  // lines, code 61 none below the heading, and a code outside 1 to 255 matches no row.
  for (const CauseRow& row : kCauses)
    if (code >= row.first && code <= row.last)
      for (const char* line : row.lines) printLine(line);
  setColor(kLeftAtTheEnd);
  // Must stay last: the function is declared noreturn, so control may not run off its end.
  endProgram();
}

}  // namespace qcar
