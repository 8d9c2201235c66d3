// Message files on POSIX: opened only when they are there, read at both ends, appended to whole.
#include "board/message_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/file_opening.h"
#include "files/file_system.h"
#include "files/appends.h"
#include "files/line_rules.h"
#include "system/native_errors.h"
#include "system/run_error.h"

namespace qcar {
namespace {

constexpr off_t kLastBytes = 4096;
constexpr std::size_t kChunk = 4096;

std::string readBytes(int fd, off_t from, off_t count);

// An open message file, closed on every way out.
class MessageFd {
 public:
  // Never created: a missing message is an aborted one. A FIFO is no regular file: refused.
  MessageFd(const std::string& path, int flags) : file_(openExisting(path, flags)) {
    if (file_.fd() < 0) raiseNative(errno, NativeCause::OpenInput);
    struct stat status = statusOfOpened(file_.fd(), false);
    size_ = status.st_size;
    blockingAgain(file_.fd(), status);
  }
  MessageFd(const MessageFd&) = delete;
  MessageFd& operator=(const MessageFd&) = delete;
  int fd() const { return file_.fd(); }
  off_t size() const { return size_; }
  // Measured again, after a change of ours.
  void measure() { size_ = statusOfOpened(file_.fd(), false).st_size; }
  // Read whole, however little each read gives: only the file's end stops it.
  std::string read(off_t from, off_t count) const { return readBytes(fd(), from, count); }

 private:
  OpenedFile file_;
  off_t size_ = 0;
};

std::string readBytes(int fd, off_t from, off_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  ssize_t got = readWholly(fd, bytes.data(), bytes.size(), from);
  if (got < 0) raiseNative(errno, NativeCause::Read);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// Up to kLastBytes of the message's text before this offset, where its data ends.
std::string textBefore(int fd, off_t dataEnd) {
  off_t from = dataEnd > kLastBytes ? dataEnd - kLastBytes : 0;
  return readBytes(fd, from, dataEnd - from);
}

// The line end of the message's first line, read a chunk at a time from its start.
std::string firstLineEnd(const MessageFd& message) {
  for (off_t at = 0; at < message.size(); at += static_cast<off_t>(kChunk)) {
    // One byte more than the chunk, so that the LF of a CR LF at its end is seen.
    std::string bytes = message.read(at, static_cast<off_t>(kChunk) + 1);
    std::string_view chunk(bytes.data(), std::min(bytes.size(), kChunk));
    const char stops[] = {'\r', '\n', static_cast<char>(kEndMark)};
    std::size_t stop = chunk.find_first_of(std::string_view(stops, sizeof stops));
    if (stop == std::string_view::npos) continue;
    if (bytes[stop] == '\n') return "\n";
    if (bytes[stop] == '\r')
      return stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? "\r\n" : "\r";
    break;  // an end mark before any line end
  }
  return "\r\n";
}

// The block with every line end (CR LF, CR alone, LF alone) written as this one.
std::string inLineEnds(std::string_view block, std::string_view lineEnd) {
  std::string converted;
  for (std::size_t i = 0; i < block.size(); ++i) {
    char c = block[i];
    if (c != '\r' && c != '\n') {
      converted.push_back(c);
      continue;
    }
    if (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n') ++i;
    converted.append(lineEnd);
  }
  return converted;
}

}  // namespace

MessageFacts readMessageFacts(const std::string& path) {
  // Opened to be written, as it will be tagged: an append that a kill left under way is
  // completed before the message is read.
  MessageFd message(path, O_RDWR);
  if (message.size() == 0) raiseRunError(53);
  completeKilledAppends(message.fd(), path);
  message.measure();
  // Bytes after an end mark were never text, as an append that cuts them knows.
  std::string last = message.read(std::max<off_t>(0, message.size() - kLastBytes), kLastBytes);
  std::size_t mark = endMarkIn(last);
  if (mark != std::string::npos) last.resize(mark);
  return {std::move(last)};
}

bool appendToMessage(const std::string& path, std::string_view block,
                     const std::function<bool(std::string_view lastBytes)>& untagged) {
  // Written at the end found under the append lock, never by O_APPEND.
  MessageFd message(path, O_RDWR);
  lockOrRefuse(message.fd(), false);
  refuseRecordLocked(message.fd());
  std::string lineEnd = firstLineEnd(message);
  AppendCheck check;
  if (untagged)
    check = [&](int fd, off_t dataEnd) { return untagged(textBefore(fd, dataEnd)); };
  if (lineEnd == "\r\n") return appendWholly(message.fd(), path, block, lineEnd, check);
  return appendWholly(message.fd(), path, inLineEnds(block, lineEnd), lineEnd, check);
}

}  // namespace qcar
