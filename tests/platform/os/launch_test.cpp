// Opening files with the desktop's opener: a stand-in "xdg-open" on the search path records
// what it was given; every opener that ended is collected, so none stays a zombie.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/launch.h"

namespace {

namespace fs = std::filesystem;

class Opener : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kestrune-launch-" + std::to_string(::getpid()));
    fs::create_directories(root / "bin");
    fs::create_directories(root / "Help");
    std::ofstream(root / "Help" / "Index.htm") << "<p>keys</p>";
    // The opener appends the path it was given to a file beside it.
    std::ofstream(root / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (root / "opened.txt").string() + "\"\n";
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((root / "bin").string() + ":" + saved_path).c_str(), 1);
    previous = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    fs::current_path(previous);
    fs::remove_all(root);
  }

  // Collects ended openers for up to five seconds, until no child is left; the look at the
  // children leaves an ended one for the collector.
  static bool all_collected() {
    for (int i = 0; i < 500; ++i) {
      platform::os::reap_children();
      siginfo_t child{};
      if (waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path root, previous;
  std::string saved_path;
};

TEST_F(Opener, TheFileGoesToTheOpenerByItsAbsolutePathAndNoOpenerLingers) {
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(platform::os::open_document("help\\index.htm"));
  EXPECT_TRUE(all_collected()) << "an ended opener was left unreaped";
  std::ifstream opened(root / "opened.txt");
  std::string line;
  int lines = 0;
  while (std::getline(opened, line)) {
    EXPECT_EQ(line, (root / "Help" / "Index.htm").string()) << "as the folder spells it";
    ++lines;
  }
  EXPECT_EQ(lines, 10);
}

TEST_F(Opener, AMissingFileOrOpenerIsAFailure) {
  EXPECT_FALSE(platform::os::open_document("help\\missing.htm"));
  setenv("PATH", "/nonexistent", 1);
  EXPECT_FALSE(platform::os::open_document("help\\index.htm"));
  EXPECT_TRUE(all_collected());
}

}  // namespace
