// The head-tracker client: a genuine fake client loads and receives the calls; clients with a
// wrong signature or a missing export, and clients in places others could change, are refused
// and leave nothing loaded; without a configured folder nothing is loaded and nothing fails.
#include "platform/input/head_tracker.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/os/settings.h"
#include "temp_folder.h"

namespace {

using namespace platform::input;

// Gives each test its own folder for the client and a settings file that points at it. Tests
// install a built fake, configure a location, then load.
class head_tracker_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path.empty());
    mkdir(folder.c_str(), 0755);
  }
  // The settings path is set through a free function and outlives the fixture, so it is cleared to
  // keep one test's folder from reaching the next.
  void TearDown() override { platform::os::set_settings_file(""); }

  // Puts a built fake client into `folder` under the client's file name.
  void install(const char* built, mode_t mode = 0755) {
    std::filesystem::copy_file(built, client, std::filesystem::copy_options::overwrite_existing);
    // The mode is set after the copy because copy_file carries over the permissions of the built
    // file, and chmod, unlike file creation, is not narrowed by the umask.
    chmod(client.c_str(), mode);
  }
  void configure(const std::string& location) {
    // Writes one section headed by the tracker's key with a single Path value, the form in which
    // the loader finds its folder.
    platform::os::set_settings_file(temp.write(
        "registry.txt", "[" + std::string(trackir_location_key) + "]\nPath=" + location + "\n"));
  }
  // Whether the client file is mapped into the process.
  bool resident() const {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does
    // not load it. A handle obtained this way still adds a reference, which has to be dropped or
    // the check itself would keep the client mapped.
    void* handle = dlopen(client.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  }
  // Looks at the refusal from both sides: the process no longer maps the file, and the tracker's
  // calls answer trackir_unavailable instead of going through pointers into an unloaded library.
  void expect_nothing_bound(head_tracker& tracker) {
    trackir_data data = {};
    std::uint16_t version = 0;
    EXPECT_FALSE(tracker.loaded());
    EXPECT_FALSE(resident());
    EXPECT_EQ(tracker.NP_GetData(data), trackir_unavailable);
    EXPECT_EQ(tracker.NP_QueryVersion(version), trackir_unavailable);
    EXPECT_EQ(tracker.NP_StartDataTransmission(), trackir_unavailable);
  }

  temp_folder temp;
  // The paths are built from temp by member initialisers, which run in declaration order, so temp
  // has to stay declared first.
  std::string folder = temp.path + "/client";
  std::string client = folder + "/" + std::string(trackir_client_file);
};

TEST_F(head_tracker_test, genuine_client_is_bound_and_receives_the_calls) {
  install(FAKE_CLIENT_GENUINE);
  configure(folder);
  head_tracker tracker;
  ASSERT_EQ(tracker.load_trackir_client(), trackir_ok);
  EXPECT_TRUE(tracker.loaded());

  std::uint16_t version = 0;
  // The fake's calls fail until its signature has been read, so a success here also shows that
  // loading read the signature first.
  EXPECT_EQ(tracker.NP_RegisterWindowHandle(0x5eed), trackir_ok);
  EXPECT_EQ(tracker.NP_QueryVersion(version), trackir_ok);
  EXPECT_EQ(version, 0x0502);
  EXPECT_EQ(tracker.NP_RegisterProgramProfileID(4711), trackir_ok);
  EXPECT_EQ(tracker.NP_RequestData(6), trackir_ok);
  EXPECT_EQ(tracker.NP_StopCursor(), trackir_ok);
  EXPECT_EQ(tracker.NP_StartDataTransmission(), trackir_ok);

  trackir_data data = {};
  ASSERT_EQ(tracker.NP_GetData(data), trackir_ok);
  // The fake hands back what it was given: the request mask 6 as status, the profile id 4711 as
  // frame signature and the window handle as io_data. The fixed yaw and pitch appear only while
  // transmission is on.
  EXPECT_EQ(data.status, 6);
  EXPECT_EQ(data.frame_signature, 4711);
  EXPECT_EQ(data.io_data, 0x5eedu);
  EXPECT_EQ(data.yaw, 4000.0f);
  EXPECT_EQ(data.pitch, -2000.0f);

  EXPECT_EQ(tracker.NP_StopDataTransmission(), trackir_ok);
  EXPECT_EQ(tracker.NP_UnregisterWindowHandle(), trackir_ok);
  // The client is still bound, so the call succeeds, but the window is back to 0 and the yaw to 0
  // because the two calls above reached the fake.
  ASSERT_EQ(tracker.NP_GetData(data), trackir_ok);
  EXPECT_EQ(data.yaw, 0.0f);
  EXPECT_EQ(data.io_data, 0u);

  tracker.unload();
  expect_nothing_bound(tracker);
}

// One fake differs only in the program text of its signature, the other only lacks
// NP_StopDataTransmission. Either is found out after the library has been opened, so the loader
// has to close it again.
TEST_F(head_tracker_test, wrong_signature_or_missing_export_is_unloaded) {
  for (const char* built : {FAKE_CLIENT_WRONG_SIGNATURE, FAKE_CLIENT_MISSING_EXPORT}) {
    SCOPED_TRACE(built);
    // The second pass overwrites the same file, which is sound because the first pass has checked
    // that it is no longer mapped.
    install(built);
    configure(folder);
    head_tracker tracker;
    EXPECT_EQ(tracker.load_trackir_client(), trackir_unavailable);
    expect_nothing_bound(tracker);
  }
}

TEST_F(head_tracker_test, no_configured_folder_loads_nothing) {
  // A loadable client is present, so the result can come only from the missing location and not
  // from a missing file.
  install(FAKE_CLIENT_GENUINE);
  head_tracker tracker;
  platform::os::set_settings_file(temp.path + "/absent.txt");
  EXPECT_EQ(tracker.load_trackir_client(), trackir_no_location);
  expect_nothing_bound(tracker);

  // Here the settings file can be read and holds a Path, but under another key, which must count
  // as no location too.
  platform::os::set_settings_file(temp.write("registry.txt", "[Software\\Other]\nPath=/x\n"));
  EXPECT_EQ(tracker.load_trackir_client(), trackir_no_location);
  expect_nothing_bound(tracker);
}

// One way of placing the client, with the result that loading it must give.
struct location_case {
  const char* what;
  // Changes the installed client's folder and returns the location to configure.
  std::function<std::string(const std::string& folder)> prepare;
  // Tells apart trackir_no_location, where no usable folder was configured, from
  // trackir_unavailable, where a folder was configured but its client was refused.
  int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const location_case& c, std::ostream* os) {
  *os << c.what;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from head_tracker_test.
class client_location_test : public head_tracker_test,
                             public ::testing::WithParamInterface<location_case> {};

TEST_P(client_location_test, only_protected_files_are_loaded) {
  install(FAKE_CLIENT_GENUINE);
  // The change is made after installing, since the cases alter or remove the installed file, and
  // before loading, so the loader meets the altered state.
  configure(GetParam().prepare(folder));
  head_tracker tracker;
  EXPECT_EQ(tracker.load_trackir_client(), GetParam().expected);
  if (GetParam().expected == trackir_ok) {
    EXPECT_TRUE(tracker.loaded());
  } else {
    expect_nothing_bound(tracker);
  }
}

// Returns the folder unchanged so that a case can alter the mode and name its location in one
// expression.
std::string chmod_client(const std::string& folder, mode_t mode) {
  chmod((folder + "/" + std::string(trackir_client_file)).c_str(), mode);
  return folder;
}

// Modes 0775 and 0757 each add one write bit for somebody other than the owner, while 0544 has
// none. The 128 extra slashes still name the same folder to the system, so that case fails on the
// length of the text alone.
INSTANTIATE_TEST_SUITE_P(
    locations, client_location_test,
    ::testing::Values(
        location_case{"read_only_by_others",
                      [](const std::string& f) { return chmod_client(f, 0544); }, trackir_ok},
        location_case{"through_a_symbolic_link",
                      [](const std::string& f) {
                        // The link sits beside the real folder, whose own permissions are
                        // unchanged, so reaching the client through a link is accepted.
                        std::filesystem::create_directory_symlink(f, f + "_link");
                        return f + "_link";
                      },
                      trackir_ok},
        location_case{"group_writable_file",
                      [](const std::string& f) { return chmod_client(f, 0775); },
                      trackir_unavailable},
        location_case{"file_writable_by_others",
                      [](const std::string& f) { return chmod_client(f, 0757); },
                      trackir_unavailable},
        location_case{"folder_writable_by_others",
                      [](const std::string& f) {
                        chmod(f.c_str(), 0777);
                        return f;
                      },
                      trackir_unavailable},
        location_case{"sticky_shared_folder_above",
                      [](const std::string& f) {
                        // With the sticky bit, others may add entries to the shared folder but
                        // cannot rename or remove ones they do not own, so they cannot swap the
                        // client's folder. The same openness on the client's own folder, without
                        // that bit, is refused above.
                        chmod(std::filesystem::path(f).parent_path().c_str(), 01777);
                        return f;
                      },
                      trackir_ok},
        location_case{"relative_folder",
                      [](const std::string& f) { return std::filesystem::relative(f).string(); },
                      trackir_unavailable},
        location_case{"client_is_a_folder",
                      [](const std::string& f) {
                        // The name exists but is a directory, so a check for mere existence would
                        // not be enough.
                        std::filesystem::remove(f + "/" + std::string(trackir_client_file));
                        std::filesystem::create_directory(f + "/" +
                                                          std::string(trackir_client_file));
                        return f;
                      },
                      trackir_unavailable},
        location_case{"no_client_file", [](const std::string& f) { return f + "/elsewhere"; },
                      trackir_unavailable},
        location_case{"location_too_long",
                      [](const std::string& f) { return f + std::string(128, '/'); },
                      trackir_no_location}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(head_tracker_test, client_owned_by_another_user_is_refused) {
  if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  install(FAKE_CLIENT_GENUINE);
  // The mode stays 0755, so the owner is the only thing that can cause the refusal.
  ASSERT_EQ(chown(client.c_str(), 65534, 65534), 0);
  configure(folder);
  head_tracker tracker;
  EXPECT_EQ(tracker.load_trackir_client(), trackir_unavailable);
  expect_nothing_bound(tracker);
}

}  // namespace
