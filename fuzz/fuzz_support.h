// What every fuzz target shares: a working folder of its own, checks that trap, file helpers.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

/// Stops the run with a crash libFuzzer records when the condition does not hold.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                  \
    }                                                                                    \
  } while (0)

namespace qcar::fuzzing {

namespace detail {
inline std::string& folder() {
  static std::string path;
  return path;
}
inline void removeFolder() {
  std::error_code ignored;
  if (!folder().empty()) std::filesystem::remove_all(folder(), ignored);
}
}  // namespace detail

/// Turns the paths among libFuzzer's arguments into absolute ones and gives an absolute
/// -artifact_prefix when none is given: enterCleanFolder changes the working folder, and
/// libFuzzer goes on reading and writing those paths after that. LLVMFuzzerInitialize, below,
/// calls it before libFuzzer reads its arguments.
inline void keepPathsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  const std::string here = std::filesystem::current_path().string() + "/";
  auto absolute = [&here](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : here + path;
  };
  // The flags whose value names a file or a folder.
  const char* const pathFlags[] = {"-artifact_prefix=",     "-exact_artifact_path=", "-dict=",
                                   "-features_dir=",        "-merge_control_file=",  "-stop_file=",
                                   "-mutation_graph_file=", "-data_flow_trace="};
  bool prefixGiven = false;
  texts.assign(*argv, *argv + *argc);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    std::string& arg = texts[i];
    if (arg.empty()) continue;
    if (arg[0] != '-') {
      arg = absolute(arg);
      continue;
    }
    for (const char* flag : pathFlags) {
      std::string_view name(flag);
      if (arg.compare(0, name.size(), name) == 0) {
        arg = std::string(name) + absolute(arg.substr(name.size()));
        if (name == "-artifact_prefix=") prefixGiven = true;
      }
    }
  }
  if (!prefixGiven) texts.push_back("-artifact_prefix=" + here);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

/// Makes a fresh folder the working folder on the first call (one per process, removed at
/// exit) and empties it on every later call, so that no input sees another's files.
inline void enterCleanFolder() {
  std::string& path = detail::folder();
  if (path.empty()) {
    char pattern[] = "/tmp/qcar-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
    if (chdir(path.c_str()) != 0) {
      std::perror("chdir");
      std::abort();
    }
    std::atexit(detail::removeFolder);
    return;
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

/// Writes bytes to a file in the working folder, replacing it.
inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The bytes of a file; empty when it does not exist.
inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A small generator for chunk sizes and the like, seeded from the input so runs repeat.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  /// A value from 0 to bound - 1 (0 when bound is 0).
  std::uint64_t below(std::uint64_t bound) { return bound ? next() % bound : 0; }

 private:
  std::uint64_t next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t x = state_;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  std::uint64_t state_;
};

/// FNV-1a over the input: a seed that changes with every byte.
inline std::uint64_t hashOf(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
  return h;
}

}  // namespace qcar::fuzzing

// Every target includes this header once, in its one file, and each moves to a clean folder of
// its own before its first input: its paths are made absolute first, the same way for all.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qcar::fuzzing::keepPathsAbsolute(argc, argv);
  return 0;
}
