// Temporaries: the hidden files that qcar writes beside a file before they take its place, and
// its records of appends under way; each held by its writer from the moment its name exists,
// and swept by a later run once its writer is gone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qcar {

/// ".qcar-THETAG.TXT-3f9a0c12.tmp" beside the native path: hidden from listings and wildcards,
/// plainly qcar's and unfinished, and the real name in no letter case. A new name each call.
std::string temporaryBeside(const std::string& path);
/// Whether this name (a folder's entry) is one that temporaryBeside makes.
bool isTemporaryName(const std::string& name);
/// Whether this folder entry is a temporary that temporaryBeside makes for this name.
bool isTemporaryOf(const std::string& entry, const std::string& name);

/// What a record of an append under way (append_records.h) begins with, which no other
/// temporary does.
inline constexpr std::string_view kAppendRecordStart = "qcar append record\n";

/// A writer's claim on the folder it writes temporaries into, for as long as one of its
/// temporaries may be there: a shared flock on the folder itself. The sweep removes nothing
/// while any claim is held, and a writer takes its claim before its temporary's name exists
/// and lets it go only once the name is gone (renamed into place, or removed), so that no sweep
/// ever meets a live writer's temporary, however the file system's clock runs. Before it
/// claims, it sweeps: it removes every temporary of the folder that is stale (untouched for
/// 10 minutes), whose own lock can be taken, while it holds the folder alone; but not the
/// record of an append to a file that stands in the folder, which only the next append to that
/// file may complete or drop (see appendWholly). A folder that cannot be opened or locked is
/// written without a claim and never swept.
class FolderClaim {
 public:
  /// No claim.
  FolderClaim() = default;
  /// Claims the folder of this native path ("" or "." for the current one). Shown each
  /// temporary in it before the sweep, first may deal with it (mend an append it records).
  explicit FolderClaim(const std::string& folder,
                       const std::function<void(const std::string& entry)>& first = {});
  ~FolderClaim();
  FolderClaim(FolderClaim&& other) noexcept;
  FolderClaim& operator=(FolderClaim&& other) noexcept;
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;
  /// Lets the folder go; the destructor does the same.
  void release();

 private:
  int fd_ = -1;
};

/// Sweeps the folder of this native path as a claim does, and claims nothing.
void sweepFolder(const std::string& folder);

/// A temporary being written: open, and locked from the moment its name exists.
struct Temporary {
  int fd = -1;
  std::string path;
};

/// Makes a temporary beside the native path, empty, with O_EXCL, and takes its lock; the
/// caller holds a claim on its folder. Gives fd -1 with errno set when none can be made.
Temporary createTemporary(const std::string& beside);

}  // namespace qcar
