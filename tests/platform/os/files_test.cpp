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

class MixedCaseTree : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_EQ(find_entries("music\\*.mp3", entry_kind::files),
            (std::vector<std::string>{"Intro.mp3", "b.MP3"}));
  EXPECT_EQ(find_entries("MUSIC\\?.*"), (std::vector<std::string>{"b.MP3", "c.wav"}));
  EXPECT_EQ(find_entries("*", entry_kind::directories),
            (std::vector<std::string>{"Scenery", "music"}));
  EXPECT_TRUE(find_entries("missing\\*").empty());
}

// Lookups answer from kept listings, which follow every change to their folders: a file the
// program writes, one written behind its back, one removed, a folder removed and made again.
TEST_F(MixedCaseTree, ListingsFollowEveryChangeToTheirFolders) {
  EXPECT_EQ(native_path("music\\NEW.mp3"), "music/NEW.mp3");
  std::FILE* f = open_file("music\\New.MP3", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(native_path("music\\new.mp3"), "music/New.MP3");

  std::ofstream(root / "music" / "Other.MP3") << "x";
  EXPECT_EQ(native_path("music\\other.mp3"), "music/Other.MP3");
  fs::remove(root / "music" / "Other.MP3");
  EXPECT_FALSE(path_exists("music\\other.mp3"));
  EXPECT_EQ(find_entries("music\\o*"), std::vector<std::string>{});

  fs::remove_all(root / "music");
  EXPECT_FALSE(is_directory("music"));
  fs::create_directories(root / "MUSIC");
  std::ofstream(root / "MUSIC" / "Intro.mp3") << "x";
  EXPECT_EQ(native_path("music\\intro.mp3"), "MUSIC/Intro.mp3");
}

TEST_F(MixedCaseTree, FindExistingAnswersTheFirstPathOfTheKind) {
  const std::string paths[] = {"missing\\intro.mp3", "scenery\\lake area", "MUSIC\\intro.MP3"};
  std::size_t index = 9;
  std::string native;
  ASSERT_TRUE(find_existing(paths, entry_kind::files, index, native));
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(native, "music/Intro.mp3");
  ASSERT_TRUE(find_existing(paths, entry_kind::any, index, native));
  EXPECT_EQ(native, "Scenery/Lake Area");
  EXPECT_FALSE(find_existing(std::span(paths, 1), entry_kind::any, index, native));
}

// The same relative path names another folder once the working folder changes.
TEST_F(MixedCaseTree, ListingsBelongToTheirWorkingFolder) {
  EXPECT_EQ(native_path("music\\intro.mp3"), "music/Intro.mp3");
  const fs::path other = root / "other";
  fs::create_directories(other / "Music");
  std::ofstream(other / "Music" / "INTRO.MP3") << "x";
  fs::current_path(other);
  EXPECT_EQ(native_path("music\\intro.mp3"), "Music/INTRO.MP3");
  fs::current_path(root);
}

TEST(Wildcard, MatchesStarsAndQuestionMarks) {
  struct match_case {
    const char *pattern, *name;
    bool match;
  };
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
  const fs::path file = root / "music" / "c.wav";
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(delete_file("MUSIC\\C.wav"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(delete_file("music\\c.wav"));  // already gone
  EXPECT_FALSE(delete_file("music"));
  EXPECT_TRUE(fs::is_directory(root / "music"));
}

}  // namespace
