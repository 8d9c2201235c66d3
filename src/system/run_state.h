// What one run is told by its command line and finds out on the way: the run-wide values in
// one record, put back to a new run's in one place.
#pragma once

#include <optional>
#include <string>

#include "text/charset.h"

namespace qcar {

/// The run-wide values beside the settings and the tag (which every run's first step gives
/// their defaults), the seams a test installs (console, clock, file system, random numbers)
/// and the open files (closed on every way out).
struct RunState {
  /// The arguments after the program's own options, joined and upper-cased.
  std::string commandTail;
  /// --config: the configuration file's native path; empty for qcar.cfg in the current folder.
  std::string configPath;
  /// --door: the run serves a caller of a BBS, a stranger.
  bool doorMode = false;
  /// --message: the message to tag, a native path; empty for none.
  std::string messagePath;
  /// --caller: the caller's name, cleaned; empty when none was given.
  std::string givenCallerName;
  /// The caller's name that the BBS's info file beside the message gives, found by the run.
  std::string infoFileCallerName;
  /// --charset: what the terminal takes (CP437 for a BBS's caller).
  Charset terminalCharset = Charset::Cp437;
  /// --tag-charset: the charset the block is written in, when given.
  std::optional<Charset> tagCharset;
  /// The charset the BBS's info file names for the message (Synchronet's MSGINF line 8).
  std::optional<Charset> boardCharset;
  /// The charset of the message's own text, when its bytes tell (found by the run).
  std::optional<Charset> messageCharset;
  /// The line typed or kept for the tagline file was in it already (found by the run).
  bool tagAlreadyInFile = false;
};

/// The state of the run going on, or about to begin.
extern RunState runState;

/// Puts every value of the run state back to how a run begins before main sets any: what a
/// test calls before and after a run.
void resetRunState();

}  // namespace qcar
