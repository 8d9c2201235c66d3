// A small tmpfs to fill up, for the faults of a full disk. Root only; others skip.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace qcar::testing {

/// A tmpfs of a few pages mounted on a new folder, in a mount namespace of this process's own,
/// so that no mount outlives the test whatever becomes of it.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, std::size_t bytes)
      : folder_(std::filesystem::absolute(folder).string()) {
    if (geteuid() != 0) {
      reason_ = "mounting a small tmpfs needs root";
      return;
    }
    static bool ownNamespace = false;
    if (!ownNamespace) {
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
        return;
      }
      ownNamespace = true;
    }
    ::mkdir(folder_.c_str(), 0777);
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  /// Whether the disk is there; reason() says why not.
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

  /// Fills every byte left with a file of this name.
  void fill(const std::string& name = "filler") const {
    int fd = ::open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    const std::string page(4096, 'f');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
  }

  /// Makes the disk read-only.
  bool makeReadOnly() const {
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string folder_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace qcar::testing
