// Tests of the tag writer: THETAG.TXT's header lines, prefix, tag and tearline, and the preview.
#include "output/tag_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/files.h"
#include "settings/settings.h"
#include "support/outcomes.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "system/run_error.h"

namespace qcar {
namespace {

using testing::readFile;
using testing::rowOf;

// Checks writeTag by its two results, the exact bytes left in THETAG.TXT and the rows drawn on a
// scripted console. The fixture resets the shared global settings for each test, so a test changes
// just the fields it needs before it calls write. That call returns the file's bytes and keeps the
// tag as writeTag altered it.
class TagWriter : public ::testing::Test {
 protected:
  TagWriter() {
    settings = Settings{};
    settings.tagFile = "TAGLINES.";
    // "NO" keeps the first two titles out of the file, while the blank third gives the " \r\n"
    // after the lead " \r".
    settings.title1 = "NO";
    settings.title2 = "NO";
    settings.title3 = " ";
    settings.tagPrefix = "... ";
  }
  // Runs before the members are destroyed, so a file left open by an error is let go while the
  // folder still exists.
  ~TagWriter() override { abandonAllFiles(); }
  std::string write(std::string tag) {
    writeTag(tag);
    written_ = tag;
    return readFile("THETAG.TXT");
  }
  std::string row(int r) { return rowOf(console_.screen(), r); }
  testing::ScopedTempDir dir_;
  testing::ScriptedConsole console_;
  std::string written_;
};

TEST_F(TagWriter, HeaderLinesAreLeftOutOnlyForNoExactly) {
  settings.title1 = "no";
  settings.title2 = "NO ";
  settings.title3 = "";
  EXPECT_EQ(write("x"), " \rno\r\nNO \r\n\r\n... x\r\n--- QCAR v1.6 [R]\r\n\r\n");
}

TEST_F(TagWriter, PrefixNoWritesNothingButShowsInThePreview) {
  settings.tagPrefix = "NO";
  EXPECT_EQ(write("Quip"), " \r \r\nQuip\r\n--- QCAR v1.6 [R]\r\n\r\n");
  // The preview prints the prefix as it stands; the "NO" check guards just the file.
  EXPECT_EQ(row(4), "NOQuip");
}

TEST_F(TagWriter, AnEmptyTagGivesThePrefixAlone) {
  EXPECT_EQ(write(""), " \r \r\n... \r\n--- QCAR v1.6 [R]\r\n\r\n");
}

TEST_F(TagWriter, EditionAndOriginGoIntoTheLastTwoLines) {
  settings.editionSuffix = "/RBBS";
  settings.originLine = kBuiltInOrigin;
  EXPECT_EQ(write("x"), std::string(" \r \r\n... x\r\n--- QCAR/RBBS v1.6 [R]\r\n") +
                            kBuiltInOrigin + "\r\n");
}

TEST_F(TagWriter, StatusLineTailStaysVisibleBehindAShortPreviewLine) {
  settings.stripLineFeeds = true;
  write("x");
  // The title "NO" is drawn over "[S" and leaves the rest of the status text.
  EXPECT_EQ(row(1), "NOtripping Line Feeds.........]");
}

TEST_F(TagWriter, CentreModeCentresTagAndTearline) {
  settings.tagPrefix = "`... ";
  settings.centerTag = true;
  std::string bytes = write("Cats make poor typists.");
  std::string centred = std::string(24, ' ') + "... Cats make poor typists. ... ";
  EXPECT_EQ(written_, centred);
  EXPECT_EQ(settings.tagPrefix, "... ");
  // 2 for the lead, 3 for the third title, 58 for the tag line, 52 for the tearline and 2 for the
  // empty origin line.
  EXPECT_EQ(bytes.size(), 117u);
  // The preview: the status line is covered by the first header.
  EXPECT_EQ(row(1), "NOentering Tag & Tearline]");
  EXPECT_EQ(console_.screen().rowText(4).substr(0, 60), "... " + centred);
  EXPECT_EQ(row(5), std::string(29, ' ') + "--- QCAR v1.6 [R]");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "---");
}

TEST_F(TagWriter, CentredTearlineMovesWithTheSuffix) {
  const struct {
    const char* suffix;
    // One less than the rounded column: with no suffix (80 - 21) / 2 = 29.5 rounds to 30, so 29
    // blanks.
    std::size_t spaces;
  } cases[] = {{"", 29}, {"/TG", 27}, {"/Tag", 27}, {"/RBBS", 26}};
  for (const auto& c : cases) {
    // Set again on each pass, because writeTag erases the prefix's first character.
    settings.tagPrefix = "`... ";
    settings.centerTag = true;
    settings.editionSuffix = c.suffix;
    std::string bytes = write("x");
    std::string tearline = std::string(c.spaces, ' ') + "--- QCAR" + c.suffix + " v1.6 [R] ---\r\n";
    EXPECT_NE(bytes.find("\r\n" + tearline), std::string::npos) << c.suffix;
  }
}

TEST_F(TagWriter, CentrePadByTagLength) {
  const struct {
    std::size_t length;
    long pad;  // -1: error 5
  } cases[] = {{21, 24}, {23, 24}, {30, 20}, {70, 0}, {71, 0}, {72, -1}};
  for (const auto& c : cases) {
    settings.tagPrefix = "`... ";
    settings.centerTag = true;
    std::string tag(c.length, 't');
    if (c.pad < 0) {
      EXPECT_EQ(testing::errorOf([&] { write(tag); }), 5);
      // The error skips writeTag's closeAllFiles, so the open file is dropped before the folder is
      // checked.
      abandonAllFiles();
      // The lead line and the header lines were written, but a half block is never put in
      // place, and nothing is left beside it.
      EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
      continue;
    }
    write(tag);
    EXPECT_EQ(written_, std::string(static_cast<std::size_t>(c.pad), ' ') + "... " + tag + " ... ")
        << c.length;
  }
}

TEST_F(TagWriter, AnAccentAlonePrefixCentresWithNoPrefix) {
  settings.tagPrefix = std::string(1, '`');
  settings.centerTag = true;
  write("abc");
  // (80 - 0 - 3 - 2) / 2 = 37.5 rounds to 38; the blank after the tag stays even with an empty
  // prefix.
  const std::string pad(38, ' ');
  EXPECT_EQ(written_, pad + "abc ");
}

}  // namespace
}  // namespace qcar
