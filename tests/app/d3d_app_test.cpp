// The application object's log, result check and file helpers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/random.h"
#include "support/temp_folder.h"

namespace {

using test_support::temp_folder;

// Checks the text side of the application object: its size-limited log, the result check that
// writes to it, and the helpers that find and read files. The log belongs to the shared app
// object, so the Log fixture empties it before and after each test. The file tests work in a
// temporary folder and pass names relative to it. Several helpers rewrite the string they are
// given, so the tests compare that string as well as the result.
class Log : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  void TearDown() override { app.clear_log(); }
  // Fills the log to exactly `length` characters.
  static void fill_to(std::size_t length) {
    while (app.log_text().size() + 200 < length) app.log("%s", std::string(199, 'x').c_str());
    // Between 1 and 200 characters are left, and the log adds a newline, so the text is one
    // shorter. For 63990 the loop stops at 63800, leaving 189 letters and a newline.
    const std::size_t rest = length - app.log_text().size();
    app.log("%s", std::string(rest - 1, 'y').c_str());
    ASSERT_EQ(app.log_text().size(), length);
  }
};

TEST_F(Log, AcceptsALineOnlyWhileTheTotalStaysBelowTheLimit) {
  fill_to(63990);
  app.log("%s", "12345678");  // 8 characters and the newline: 63999
  EXPECT_EQ(app.log_text().size(), 63999u);
  app.log("%s", "x");  // would reach 64000
  EXPECT_EQ(app.log_text().size(), 63999u);
}

TEST_F(Log, DropsALineOfTenAt63990) {
  fill_to(63990);
  // Nine characters and the newline would make exactly 64000, which is already too many; the line
  // is dropped whole, not cut.
  app.log("%s", "123456789");
  EXPECT_EQ(app.log_text().size(), 63990u);
}

TEST_F(Log, CutsLongLinesToTheLineBuffer) {
  app.log("%s", std::string(1000, 'a').c_str());
  const std::string text = app.log_text();
  // One place of the buffer goes to the terminating zero, and the newline survives the cut.
  EXPECT_EQ(text.size(), static_cast<std::size_t>(d3d_app::log_line_size - 1));
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(Log, LinesFromSeveralThreadsNeverInterleave) {
  std::vector<std::thread> threads;
  for (char c : std::string("abcd")) {
    threads.emplace_back([c] {
      for (int i = 0; i < 200; ++i) app.log("%s", std::string(40, c).c_str());
    });
  }
  for (auto& t : threads) t.join();
  const std::string text = app.log_text();
  // Each line is 40 letters and a newline, 32800 characters in all, so the limit drops none of
  // them.
  EXPECT_EQ(text.size(), 4u * 200u * 41u);
  for (std::size_t i = 0; i < text.size(); i += 41) {
    // The first character that differs must be the newline 40 places on; a mixed line would differ
    // sooner.
    EXPECT_EQ(text.find_first_not_of(text[i], i), i + 40) << "line at " << i;
  }
}

TEST_F(Log, WriteLogReplacesTheFile) {
  temp_folder folder;
  folder.write("Logfile.txt", "old content that is longer");
  app.log("Failed to load %s", "graphics\\sun.dds");
  app.write_log();
  EXPECT_EQ(folder.read("Logfile.txt"), "Failed to load graphics\\sun.dds\n");
}

TEST_F(Log, CheckLogsEveryResultButSuccess) {
  EXPECT_TRUE(app.check(platform::os::s_ok, "/src/x.cpp", 10));
  EXPECT_EQ(app.log_text(), "");
  // s_false is a success code by COM's rules, yet check reports it as a failure. The folders are
  // cut from the path in the log.
  EXPECT_FALSE(app.check(platform::os::s_false, "/src/app/x.cpp", 12));
  EXPECT_FALSE(app.check(platform::os::err_devicelost, "y.cpp", 7));
  EXPECT_FALSE(app.check(platform::os::make_result(0x80001234), "z.cpp", 1));
  EXPECT_EQ(app.log_text(),
            "S_FALSE x.cpp line 12\nD3DERR_DEVICELOST y.cpp line 7\nUnknown z.cpp line 1\n");
}

TEST(FileExists, TriesTheAlternativesOnTheFileNamesExtension) {
  temp_folder folder;
  folder.write("models.v2/boat.xx", "");
  folder.write("plain.dds", "");
  struct file_case {
    std::string path;
    const char *alt1, *alt2;
    bool found;
    std::string after;
  };
  // The alternatives are tried in order, each replacing the extension in path itself. The dot in
  // the folder name models.v2 must not be taken for the start of one.
  const file_case cases[] = {
      {"plain.dds", ".x", nullptr, true, "plain.dds"},
      {"models.v2\\boat.x", ".xx", nullptr, true, "models.v2\\boat.xx"},
      {"models.v2\\boat.x", ".y", ".xx", true, "models.v2\\boat.xx"},
      {"models.v2\\boat.x", ".y", ".z", false, "models.v2\\boat.z"},  // keeps the last form
      {"models.v2\\boat", ".xx", nullptr, false, "models.v2\\boat"},   // no dot in the name
      {"PLAIN.DDS", nullptr, nullptr, true, "PLAIN.DDS"},              // case-insensitive
  };
  for (const file_case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(app.file_exists(path, c.alt1, c.alt2), c.found) << c.path;
    EXPECT_EQ(path, c.after) << c.path;
  }
}

TEST(FindInDirs, ReplacesTheNameWithTheFirstFolderThatHasIt) {
  temp_folder folder;
  folder.write("common/tree.x", "");
  folder.write("graphics/tree.x", "");
  folder.write("graphics/rock.x", "");
  std::string tree = "tree.x", rock = "rock.x", none = "none.x";
  // tree.x is in both folders, so this shows that the first one given wins.
  EXPECT_TRUE(app.find_in_dirs(tree, "common", "graphics"));
  EXPECT_EQ(tree, "common\\tree.x");
  EXPECT_TRUE(app.find_in_dirs(rock, "common", "graphics"));
  EXPECT_EQ(rock, "graphics\\rock.x");
  EXPECT_FALSE(app.find_in_dirs(none, "common", "graphics"));
  EXPECT_EQ(none, "none.x");
  EXPECT_TRUE(app.is_directory("Graphics"));
  EXPECT_FALSE(app.is_directory("graphics\\rock.x"));
}

TEST(PickRandomFile, NeverPicksTheExcludedName) {
  temp_folder folder;
  folder.write("music/intro.mp3", "");
  std::string only_intro = "music\\*.mp3";
  EXPECT_FALSE(app.pick_random_file(only_intro, "intro.mp3"));
  // A failed pick leaves the pattern as it was.
  EXPECT_EQ(only_intro, "music\\*.mp3");

  folder.write("music/a.mp3", "");
  folder.write("music/b.mp3", "");
  folder.write("music/notes.txt", "");
  // A fixed seed makes the draws repeatable; fifty of them are plenty to meet both files.
  platform::os::seed_random(7);
  std::set<std::string> picked;
  for (int i = 0; i < 50; ++i) {
    std::string pattern = "music\\*.mp3";
    ASSERT_TRUE(app.pick_random_file(pattern, "intro.mp3"));
    picked.insert(pattern);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"music\\a.mp3", "music\\b.mp3"}));
  std::string nothing = "sounds\\*.wav";
  EXPECT_FALSE(app.pick_random_file(nothing, "intro"));
}

TEST(ReadTextFile, ExpandsTabsToSixteenColumnStops) {
  temp_folder folder;
  struct text_case {
    std::string content;
    int size;
    std::string expected;
  };
  // A tab fills up to the next multiple of 16: after one letter it becomes 15 spaces. At a column
  // that is already a multiple it adds nothing.
  const text_case cases[] = {
      {"a\tb", 64, "a" + std::string(15, ' ') + "b"},
      {"\tab", 64, "ab"},                                  // a tab at column 0 is dropped
      {"a\r\n\tb", 64, "a\r\nb"},                          // line ends reset the column
      {"abcdefghijklmnop\tq", 64, "abcdefghijklmnopq"},    // a tab at column 16 too
      {"abcdefgh", 6, "abc"},                              // cut at size - 2, last one lost
      {"", 16, ""},
  };
  for (const text_case& c : cases) {
    folder.write("t.txt", c.content);
    // The filler holds no zero, so the text ends correctly only if the function writes the
    // terminator itself.
    std::vector<char> buffer(static_cast<std::size_t>(c.size), 'Z');
    app.read_text_file("t.txt", buffer.data(), c.size);
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.content;
  }
  char untouched[8] = "xxxxxxx";
  app.read_text_file("missing.txt", untouched, 8);
  // A missing file gives an empty string, not the buffer's old content.
  EXPECT_STREQ(untouched, "");
}

TEST(LongestLine, CountsCharactersBetweenLineFeeds) {
  EXPECT_EQ(app.longest_line("ab\nabcd\nc", 9), 4);
  EXPECT_EQ(app.longest_line("ab\nabcd\nc", 4), 2);   // only the first n bytes
  // Five characters follow the zero, so counting past it would give 5.
  EXPECT_EQ(app.longest_line("abc\0defgh", 9), 3);    // stops at a zero byte
  EXPECT_EQ(app.longest_line(nullptr, 5), 0);
  EXPECT_EQ(app.longest_line("abc", 0), 0);
}

}  // namespace
