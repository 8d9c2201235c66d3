// Random choice by counting the file and reading forward to the drawn line, afresh every draw.
#include "selection/random_chooser.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/caller_name.h"
#include "console/console.h"
#include "files/files.h"
#include "selection/no_taglines.h"
#include "selection/tagline_file.h"
#include "settings/settings.h"
#include "system/random_numbers.h"
#include "system/run_error.h"

namespace qcar {
namespace {

constexpr int kReadFile = 1;
// Plain draws before the chooser checks that the file can give a line at all.
constexpr int kDrawsBeforeCheck = 50;
// Bounds on what the check keeps in mind, whatever the files hold.
constexpr std::size_t kMaxFilesChecked = 1000;
constexpr std::size_t kMaxTargetBytes = 4 * 1024 * 1024;
constexpr int kMaxDecisiveRounds = 10000;

void showStatus() {
  printStatus("[Choosing Tagline.............]");
}

// The kind of a line in this run, whose centre mode and caller's name decide some of them.
LineKind kindOf(const std::string& line) {
  return classifyLine(line, settings.centerTag, !callerName().empty());
}

std::uint64_t drawLine(std::uint64_t lineCount) {
  double product = std::floor(randomFraction() * static_cast<double>(lineCount));
  std::uint64_t picked = static_cast<std::uint64_t>(product) + 1;
  return lineCount > 0 && picked > lineCount ? lineCount : picked;
}

// One draw: count the lines, pick one, read up to it. True when it may be used.
bool drawOnce() {
  showStatus();
  seedRandom();
  // Every file, the caller's too: the lister's open file is closed here on purpose.
  closeAllFiles();
  // The file counted is the file read, even when a new one takes its name meanwhile (an
  // editor saving the tagline file while the run reads it); the next draw opens the new one.
  openFile(settings.tagFile, kReadFile, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  std::uint64_t lineCount = countLines(kReadFile);
  // Seeded again, as a draw always was: each seed counts the reseeds before it, so dropping
  // one would change what every fixed seed draws.
  seedRandom();
  std::uint64_t picked = drawLine(lineCount);
  rewindFile(kReadFile);
  skipLines(kReadFile, picked - 1);
  currentTag = readLine(kReadFile);
  closeFile(kReadFile);
  switch (kindOf(currentTag)) {
    case LineKind::Eligible:
      return true;
    case LineKind::Redirect:
      settings.tagFile = redirectTarget(currentTag);
      return false;
    case LineKind::Skipped:
      return false;
  }
  return false;
}

// What one whole read of a tagline file shows about the choices it can lead to.
struct FileFacts {
  bool fails = false;  // opening or reading it raises an error, so a draw there ends the run
  std::uint64_t lines = 0;
  std::uint64_t eligible = 0;
  std::uint64_t redirects = 0;
  std::vector<std::string> targets;
  bool targetsCut = false;  // too many to keep: treated as able to lead anywhere
};

class FileChecker {
 public:
  // Drops what was learnt of this file, which has changed since it was read.
  void forget(const std::string& path) { facts_.erase(path); }

  const FileFacts& facts(const std::string& path) {
    auto found = facts_.find(path);
    if (found != facts_.end()) return found->second;
    FileFacts f = read(path);
    return facts_.emplace(path, std::move(f)).first->second;
  }

  // Whether draws starting in this file can ever end: with a line, or with an error.
  bool canEnd(const std::string& start) {
    std::set<std::string> seen{start};
    std::vector<std::string> queue{start};
    while (!queue.empty()) {
      std::string path = queue.back();
      queue.pop_back();
      const FileFacts& f = facts(path);
      if (f.fails || f.lines == 0 || f.eligible > 0 || f.targetsCut) return true;
      for (const std::string& target : f.targets) {
        if (seen.size() >= kMaxFilesChecked) return true;
        if (seen.insert(target).second) queue.push_back(target);
      }
    }
    return false;
  }

 private:
  FileFacts read(const std::string& path) {
    FileFacts f;
    std::set<std::string> targets;
    try {
      closeAllFiles();
      openFile(path, kReadFile, FileMode::Input, FileAccess::Read, FileSharing::Shared);
      while (!atEndOfFile(kReadFile)) {
        std::string line = readLine(kReadFile);
        ++f.lines;
        switch (kindOf(line)) {
          case LineKind::Eligible:
            ++f.eligible;
            break;
          case LineKind::Redirect: {
            ++f.redirects;
            std::string target = redirectTarget(line);
            if (targetBytes_ + target.size() > kMaxTargetBytes) {
              f.targetsCut = true;
            } else if (targets.insert(target).second) {
              targetBytes_ += target.size();
            }
            break;
          }
          case LineKind::Skipped:
            break;
        }
      }
      closeFile(kReadFile);
    } catch (const RunError&) {
      closeAllFiles();
      f.fails = true;
    }
    f.targets.assign(targets.begin(), targets.end());
    return f;
  }

  std::map<std::string, FileFacts> facts_;
  std::size_t targetBytes_ = 0;
};

// Draws among the lines that decide (taglines and redirects) only: the same odds as drawing
// until one of them comes up, without the wait. Used once plain draws have kept missing.
void drawAmongDecisiveLines() {
  FileChecker checker;
  for (int round = 0; round < kMaxDecisiveRounds; ++round) {
    if (!checker.canEnd(settings.tagFile)) noUsableTaglines();
    const FileFacts& f = checker.facts(settings.tagFile);
    if (f.fails || f.lines == 0) {
      // A plain draw meets the same error and reports it.
      if (drawOnce()) return;
      continue;
    }
    showStatus();
    seedRandom();
    std::uint64_t wanted = drawLine(f.eligible + f.redirects);
    closeAllFiles();
    openFile(settings.tagFile, kReadFile, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    LineKind kind = LineKind::Skipped;
    std::uint64_t seen = 0;
    while (seen < wanted && !atEndOfFile(kReadFile)) {
      currentTag = readLine(kReadFile);
      kind = kindOf(currentTag);
      if (kind != LineKind::Skipped) ++seen;
    }
    closeFile(kReadFile);
    if (seen < wanted) {
      // Fewer such lines than when it was read: a new file took its name since. Read again.
      checker.forget(settings.tagFile);
      continue;
    }
    if (kind == LineKind::Eligible) return;
    settings.tagFile = redirectTarget(currentTag);
  }
  // Files that change under the chooser, or redirects that keep missing: give up in time.
  noUsableTaglines();
}

}  // namespace

void chooseRandomTag() {
  for (int draw = 0; draw < kDrawsBeforeCheck; ++draw)
    if (drawOnce()) return;
  drawAmongDecisiveLines();
}

}  // namespace qcar
