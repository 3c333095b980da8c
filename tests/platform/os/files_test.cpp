// Paths resolved without regard to case, and wildcard listings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/os/delete_file.h"
#include "platform/os/files.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::os;

// Checks that program paths, with backslashes and any letter case, find the real files on a
// case-sensitive file system. The fixture builds a small tree with mixed-case names in the
// temporary folder and makes it the working directory, so the tests can pass relative paths. The
// tests resolve, list, open and delete through those paths and compare with the spelling on disk.
// The wildcard matcher is also tested alone, on plain strings.
class MixedCaseTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's tree.
    root = fs::temp_directory_path() / ("kestrune-files-" + std::to_string(::getpid()));
    fs::create_directories(root / "Scenery" / "Lake Area");
    fs::create_directories(root / "music");
    std::ofstream(root / "Scenery" / "Lake Area" / "Objects.TXT") << "x";
    std::ofstream(root / "music" / "Intro.mp3") << "x";
    std::ofstream(root / "music" / "b.MP3") << "x";
    std::ofstream(root / "music" / "c.wav") << "x";
    previous = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override {
    // The old working directory comes back first, so the process is not left standing in a folder
    // that is about to be removed.
    fs::current_path(previous);
    fs::remove_all(root);
  }
  fs::path root, previous;
};

TEST_F(MixedCaseTree, NativePathMatchesEachComponent) {
  struct path_case {
    const char *program, *native;
  };
  const path_case cases[] = {
      {"scenery\\lake area\\objects.txt", "Scenery/Lake Area/Objects.TXT"},
      {"SCENERY\\Lake Area\\OBJECTS.txt", "Scenery/Lake Area/Objects.TXT"},
      {"Scenery/Lake Area/Objects.TXT", "Scenery/Lake Area/Objects.TXT"},
      {"scenery\\lake area\\new.txt", "Scenery/Lake Area/new.txt"},  // missing: kept as given
      {"nothing\\here.txt", "nothing/here.txt"},
      {"scenery\\", "Scenery/"},
      {"", ""},
  };
  for (const path_case& c : cases) EXPECT_EQ(native_path(c.program), c.native) << c.program;
  EXPECT_TRUE(path_exists("scenery\\LAKE AREA\\objects.txt"));
  EXPECT_TRUE(is_directory("scenery\\lake area"));
  EXPECT_FALSE(is_directory("scenery\\lake area\\objects.txt"));
  std::FILE* f = open_file("MUSIC\\intro.MP3", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(MixedCaseTree, FindEntriesMatchesTheWildcardWithoutRegardToCase) {
  // The order is by character code, capitals before small letters: "Intro.mp3" comes before
  // "b.MP3", and "Scenery" before "music" below.
  EXPECT_EQ(find_entries("music\\*.mp3", entry_kind::files),
            (std::vector<std::string>{"Intro.mp3", "b.MP3"}));
  EXPECT_EQ(find_entries("MUSIC\\?.*"), (std::vector<std::string>{"b.MP3", "c.wav"}));
  EXPECT_EQ(find_entries("*", entry_kind::directories),
            (std::vector<std::string>{"Scenery", "music"}));
  EXPECT_TRUE(find_entries("missing\\*").empty());
}

TEST(Wildcard, MatchesStarsAndQuestionMarks) {
  struct match_case {
    const char *pattern, *name;
    bool match;
  };
  // In "a*b*c" the stars take "xx" and "yy"; without the final c the pattern has text left over
  // and fails. A star may match nothing, but a question mark needs one character.
  const match_case cases[] = {
      {"*.mp3", "a.mp3", true},      {"*.mp3", "a.mp3x", false}, {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},    {"?", "", false},           {"*", "", true},
      {"i?tro*", "INTRO.mp3", true}, {"**a", "ba", true},
  };
  for (const match_case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(MixedCaseTree, DeleteFileTakesAWriteProtectedFileButNoFolder) {
  // Held with its real spelling, so the check after the deletion does not depend on the path
  // matching under test.
  const fs::path file = root / "music" / "c.wav";
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(delete_file("MUSIC\\C.wav"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(delete_file("music\\c.wav"));  // already gone
  EXPECT_FALSE(delete_file("music"));
  EXPECT_TRUE(fs::is_directory(root / "music"));
}

}  // namespace
