// Rewriting a file through a temporary file beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/replace_file.h"

namespace {

namespace fs = std::filesystem;
using platform::os::replace_file;

// Checks replace_file, given either the whole content or a function that writes it, by looking at
// what is on disk afterwards. Each test works in its own scratch folder, reads files back as raw
// bytes and counts folder entries, so a forgotten temporary file shows as one entry too many.
// Success must replace the content whole, and failure must leave the old state.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh working folder for each test, since program paths are relative to it.
class scratch_folder {
 public:
  scratch_folder()
      : path_(fs::temp_directory_path() / ("kestrune-replace-" + std::to_string(::getpid()))),
        previous_(fs::current_path()) {
    // Clears what an ended run with the same process id may have left, which would upset the entry
    // counts.
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~scratch_folder() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const {
    fs::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << content;
  }

 private:
  fs::path path_, previous_;
};

// Counts direct entries only, files and folders alike, without going into subfolders.
std::size_t entries_in(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWhole) {
  scratch_folder dir;
  ASSERT_TRUE(replace_file("Settings\\qzt.ini", "") == false);  // no such folder
  // Much longer than its replacement, so any old bytes left behind the new text would show.
  dir.write("data/Old.TXT", std::string(5000, 'x'));
  ::chmod((dir.path() / "data/Old.TXT").c_str(), 0640);

  ASSERT_TRUE(replace_file("DATA\\old.txt", "short\r\n"));
  EXPECT_EQ(read_all(dir.path() / "data/Old.TXT"), "short\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "data/Old.TXT").c_str(), &st), 0);
  // The new content arrives through another file, so the old file's permissions have to be carried
  // over to it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_TRUE(replace_file("data\\new.txt", "fresh"));
  EXPECT_EQ(read_all(dir.path() / "data/new.txt"), "fresh");
  EXPECT_EQ(entries_in(dir.path() / "data"), 2u);
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  scratch_folder dir;
  dir.write("qzt.ini", "old content");
  // The writer puts out part of the text and then reports failure; that partial text must never
  // reach the target.
  const bool ok = replace_file("qzt.ini", [](std::FILE* f) {
    std::fputs("half of the new", f);
    return false;
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(read_all(dir.path() / "qzt.ini"), "old content");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(ReplaceFile, ATargetThatCannotBeReplacedIsReportedAndCleanedUp) {
  scratch_folder dir;
  fs::create_directories(dir.path() / "busy" / "inner");  // a folder is never replaced by a file
  EXPECT_FALSE(replace_file("busy", "x"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "busy" / "inner"));
  EXPECT_EQ(entries_in(dir.path()), 1u);
  // An empty name and one that ends in a separator name no file to write.
  EXPECT_FALSE(replace_file("", "x"));
  EXPECT_FALSE(replace_file("folder\\", "x"));
}

}  // namespace
