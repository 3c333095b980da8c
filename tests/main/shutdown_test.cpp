// The end of a run, as a user ends it: the window closed, Alt+F4, SIGTERM or SIGINT, on the start
// screen or in a scene, with the scenery's loader thread at work or not. Each run is a process of
// its own (the program in a copy of the built world) that must end with exit status 0 and leave
// its settings, its last position with the picture and its whole log behind; a second signal
// while it shuts down ends it at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "app/d3d_app.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "support/program_harness.h"

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;

enum class ending { close, alt_f4, sigterm, sigint };

struct shutdown_case {
  ending how;
  bool in_scene;
  bool loading;  // the ending comes while the scenery's loader thread reads the scenery
};

void PrintTo(const shutdown_case& c, std::ostream* out) {
  const char* names[] = {"close", "Alt+F4", "SIGTERM", "SIGINT"};
  *out << names[static_cast<int>(c.how)] << (c.in_scene ? " in a scene" : " on the start screen")
       << (c.loading ? " while loading" : "");
}

constexpr const char* situation = "Airplane - coast circuit";
constexpr const char* last_line = "The run's last line before its end";

void end_the_run(test_support::program_harness& program, ending how) {
  switch (how) {
    case ending::close:
      program.post(os::wm_close);
      break;
    case ending::alt_f4:  // as the window system reports the key with Alt held
      program.post(os::wm_syskeydown, os::vk_f4, os::lparam{1} << 29);
      break;
    case ending::sigterm:
      std::raise(SIGTERM);
      break;
    case ending::sigint:
      std::raise(SIGINT);
      break;
  }
}

// The coast's elevation samples become a pipe: the scenery's loader thread blocks on it until the
// returned thread, once the loader has opened it, ends the run and then hands the samples over.
std::thread end_while_loading(test_support::program_harness& program, ending how,
                              const fs::path& samples) {
  std::ifstream in(samples, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  fs::remove(samples);
  mkfifo(samples.c_str(), 0600);
  return std::thread([&program, how, samples, bytes = std::move(bytes)] {
    const int fd = open(samples.c_str(), O_WRONLY);  // returns once the loader reads
    end_the_run(program, how);
    for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
  });
}

// Runs the program to the end the case gives and leaves the process as the program's main does,
// through the static objects' destructors (the log is written by the last of them).
[[noreturn]] void run_to_the_end(const shutdown_case& c, bool signal_again) {
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  if (!program.started() || !program.settle()) std::_Exit(10);
  std::thread ender;
  if (c.loading) {
    ender = end_while_loading(program, c.how, program.folder().path() / "scenery/coast/coast.bin");
  }
  if (c.in_scene) {
    const bool started = program.start_situation(situation);
    if (!c.loading) {
      if (!started || !program.run_for(3.0f)) std::_Exit(11);
      app.log("%s", last_line);
      end_the_run(program, c.how);
    }
  } else {
    app.log("%s", last_line);
    end_the_run(program, c.how);
  }
  if (ender.joinable()) ender.join();
  program.run_passes(1000);
  if (!program.ended()) std::_Exit(12);
  if (signal_again) std::raise(SIGTERM);
  program.finish();
  std::exit(program.exit_code());
}

// The folder the runs are kept in: made by the test, and found again by the process of the run,
// which runs the test's body again up to the run.
fs::path kept_runs() {
  if (const char* kept = std::getenv("KS_KEPT_RUNS")) return kept;
  char pattern[] = "/tmp/kestrune-shutdown-XXXXXX";
  const fs::path made = mkdtemp(pattern) ? fs::path(pattern) : fs::path();
  setenv("KS_KEPT_RUNS", made.c_str(), 1);
  return made;
}

// The working folder the run left in the kept folder.
fs::path the_run(const fs::path& kept) {
  for (const auto& e : fs::directory_iterator(kept)) {
    if (e.is_directory()) return e.path();
  }
  return {};
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Shutdown : public ::testing::TestWithParam<shutdown_case> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kept_ = kept_runs();
    ASSERT_FALSE(kept_.empty());
    // The run's working folder is made in the kept folder and stays after the run.
    setenv("TMPDIR", kept_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    unsetenv("KS_KEPT_RUNS");
    std::error_code ec;
    fs::remove_all(kept_, ec);
  }
  fs::path kept_;
};

TEST_P(Shutdown, EndsWithStatusZeroAndLeavesItsFilesWhole) {
  const shutdown_case& c = GetParam();
  EXPECT_EXIT(run_to_the_end(c, false), ::testing::ExitedWithCode(0), "");
  const fs::path run = the_run(kept_);
  ASSERT_FALSE(run.empty());

  const std::string settings = read(run / "qzt.ini");
  EXPECT_NE(settings.find("\t[window_mode]"), std::string::npos) << "qzt.ini written";
  EXPECT_EQ(settings.back(), '\n') << "qzt.ini whole";

  const std::string log = read(run / "Logfile.txt");
  EXPECT_NE(log.find("Adapter is"), std::string::npos) << "the start-up block";
  if (!c.loading) {
    EXPECT_NE(log.find(std::string(last_line) + "\n"), std::string::npos) << "the last line";
  }

  const std::string position = read(run / "situations/# Last Position.txt");
  const std::string picture = read(run / "situations/# Last Position.jpg");
  if (!c.in_scene) {
    EXPECT_TRUE(position.empty() && picture.empty()) << "no last position from the start screen";
    return;
  }
  EXPECT_NE(position.find("This was the situation when the\nprogram was last closed."),
            std::string::npos)
      << "the last position, whole";
  ASSERT_GT(picture.size(), 4u) << "its picture";
  EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8") << "a JPEG";
  EXPECT_EQ(picture.substr(picture.size() - 2), "\xFF\xD9") << "a whole JPEG";
}

// Ctrl+C twice: the second signal, while the program shuts down after the first, ends it at once
// by that signal, before its settings are written again.
TEST_F(Shutdown, ASecondSignalWhileShuttingDownEndsTheProgramAtOnce) {
  EXPECT_EXIT(run_to_the_end({ending::sigint, true, false}, true),
              ::testing::KilledBySignal(SIGTERM), "");
  const fs::path run = the_run(kept_);
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(read(run / "qzt.ini"), test_support::client_size_settings(160, 120))
      << "the settings as they were";
  EXPECT_FALSE(fs::exists(run / "situations/# Last Position.txt"));
}

const shutdown_case cases[] = {
    {ending::close, false, false},  {ending::alt_f4, false, false},
    {ending::sigterm, false, false}, {ending::sigint, false, false},
    {ending::close, true, false},   {ending::alt_f4, true, false},
    {ending::sigterm, true, false},  {ending::sigint, true, false},
    {ending::close, true, true},    {ending::alt_f4, true, true},
    {ending::sigterm, true, true},   {ending::sigint, true, true},
};

std::string case_name(const ::testing::TestParamInfo<shutdown_case>& info) {
  const char* names[] = {"Close", "AltF4", "Sigterm", "Sigint"};
  const shutdown_case& c = info.param;
  return std::string(names[static_cast<int>(c.how)]) + (c.in_scene ? "InAScene" : "OnTheStartScreen") +
         (c.loading ? "WhileLoading" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, Shutdown, ::testing::ValuesIn(cases), case_name);

}  // namespace
