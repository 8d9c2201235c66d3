// Tests of DOS paths: letter case, the trailing point, backslashes, and the paths that are errors.
#include "files/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/outcomes.h"
#include "support/temp_dir.h"

namespace qcar {
namespace {

using namespace std::string_literals;
using testing::errorOf;
using testing::ScopedTempDir;
using testing::writeFile;

class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    writeFile("TAGLINES", "");
    std::filesystem::create_directory("Sub");
    writeFile("Sub/Funny.Tag", "");
    writeFile("Sub/new.txt", "");
    writeFile("Sub/NEW.TXT", "");
  }
  ScopedTempDir dir_;
};

TEST_F(DosPathTest, PartsAreFoundAsDosWouldFindThem) {
  const struct {
    std::string dos;
    std::string native;
  } cases[] = {
      {"TAGLINES.", "TAGLINES"},  // a trailing point means no extension
      {"taglines", "TAGLINES"},   // letter case does not matter
      {"tagLines...", "TAGLINES"},
      {"sub\\FUNNY.TAG", "Sub/Funny.Tag"},  // a backslash separates folders
      {"sub//funny.tag", "Sub/Funny.Tag"},
      {".\\sub\\..\\taglines", "./Sub/../TAGLINES"},
      {"sub\\New.Txt.", "Sub/NEW.TXT"},  // two differ in case only: the first in byte order
      {"sub/new.txt", "Sub/new.txt"},    // an exact match wins over one that differs in case
      {"SUB/NEW.TXT", "Sub/NEW.TXT"},
      {"sub\\Other.Txt", "Sub/Other.Txt"},  // a name that matches nothing stays as written
      {"nowhere\\x.tag", "nowhere/x.tag"},
      {"1:x", "1:x"},  // only a letter makes a drive
  };
  for (const auto& c : cases) EXPECT_EQ(nativePath(c.dos), c.native) << c.dos;
  EXPECT_EQ(nativePath(dir_.path() + "\\SUB\\funny.tag"), dir_.path() + "/Sub/Funny.Tag");
  EXPECT_EQ(nativePath("\\"), "/");
}

TEST_F(DosPathTest, PathsThatNameNothingHereAreErrors) {
  const struct {
    std::string dos;
    int code;
  } cases[] = {
      {"", 52},
      {"C:\\TAGS.TXT", 68},  // a drive letter names no folder here
      {"c:tags", 68},
      {"a\0b"s, 64},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf([&] { nativePath(c.dos); }), c.code) << c.dos;
}

}  // namespace
}  // namespace qcar
