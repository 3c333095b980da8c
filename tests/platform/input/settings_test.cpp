// The registry stand-in: finding values in the settings text, and refusing settings files that
// someone else could have written.
#include "platform/os/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "temp_folder.h"

namespace {

using platform::os::find_setting;
using platform::os::read_setting;

// Mixed case on purpose: one of the texts spells the same key in other cases and must still match.
constexpr char key[] = "Software\\Maker\\Product";

// A settings text and what looking up Path under the key must give; value is compared only when
// found is true.
struct lookup_case {
  const char* what;
  std::string text;
  bool found;
  const char* value;
};

void PrintTo(const lookup_case& c, std::ostream* os) {
  *os << c.what;
}

class find_setting_test : public ::testing::TestWithParam<lookup_case> {};

TEST_P(find_setting_test, finds_the_value_of_the_key) {
  const lookup_case& c = GetParam();
  // The starting text shows two things: a failed lookup leaves the caller's string alone, and an
  // empty value that is found does overwrite it.
  std::string value = "unchanged";
  EXPECT_EQ(find_setting(c.text, key, "Path", value), c.found);
  EXPECT_EQ(value, c.found ? c.value : "unchanged");
}

// Lines without an equals sign are passed over, and a last line needs no newline. The line of more
// than 1100 characters is skipped whole, not cut short, so the later /s wins. A heading without
// its closing bracket does not open the key.
INSTANTIATE_TEST_SUITE_P(
    texts, find_setting_test,
    ::testing::Values(
        lookup_case{"plain", "[Software\\Maker\\Product]\nPath=/opt/x\n", true, "/opt/x"},
        lookup_case{"case and blanks", "  [software\\MAKER\\product]  \r\n  path =  /opt/y \r\n",
                    true, "/opt/y"},
        lookup_case{"other key", "[Software\\Maker]\nPath=/a\n[Other]\nPath=/b\n", false, ""},
        lookup_case{"before any key", "Path=/a\n[Software\\Maker\\Product]\n", false, ""},
        lookup_case{"key closed by next", "[Software\\Maker\\Product]\nName=1\n[Next]\nPath=/b\n",
                    false, ""},
        lookup_case{"comment and junk", "[Software\\Maker\\Product]\n# Path=/a\nPath /b\nPath=/c",
                    true, "/c"},
        lookup_case{"first wins", "[Software\\Maker\\Product]\nPath=/a\nPath=/b\n", true, "/a"},
        lookup_case{"empty value", "[Software\\Maker\\Product]\nPath=\n", true, ""},
        lookup_case{"overlong line skipped",
                    "[Software\\Maker\\Product]\nPath=/" + std::string(1100, 'a') + "\nPath=/s\n",
                    true, "/s"},
        lookup_case{"unclosed bracket", "[Software\\Maker\\Product\nPath=/a\n", false, ""}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest allows only letters, digits and underscores in these names. The cast matters
      // because isalnum is undefined for negative char values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// A settings file's permissions and size, and whether its value may be read.
struct file_case {
  const char* what;
  mode_t mode;
  // The number of # characters put in front of the key to bring the file to the wanted size.
  std::size_t padding;
  bool readable;
};

void PrintTo(const file_case& c, std::ostream* os) {
  *os << c.what;
}

class settings_file_test : public ::testing::TestWithParam<file_case> {
 protected:
  // Clears the process-wide path so that later tests do not read from a folder that belonged to
  // this one.
  void TearDown() override { platform::os::set_settings_file(""); }
  temp_folder temp;
};

TEST_P(settings_file_test, reads_only_the_users_own_small_file) {
  const file_case& c = GetParam();
  // The padding forms a line of its own before the key, so it changes the size and not the value.
  // The rest of the text is 38 bytes.
  const std::string text =
      std::string(c.padding, '#') + "\n[Software\\Maker\\Product]\nPath=/opt/z\n";
  platform::os::set_settings_file(temp.write("registry.txt", text, c.mode));
  std::string value;
  EXPECT_EQ(read_setting(key, "Path", value), c.readable);
  if (c.readable) {
    EXPECT_EQ(value, "/opt/z");
  }
}

// With 64 * 1024 - 50 characters of padding the file has 65524 bytes, 12 under 64 KiB, and is
// read; with 64 * 1024 it has 65574 and is refused. One write bit for the group or for others is
// enough to refuse a file, while read bits do no harm.
INSTANTIATE_TEST_SUITE_P(files, settings_file_test,
                         ::testing::Values(file_case{"private", 0600, 0, true},
                                           file_case{"readable by all", 0644, 0, true},
                                           file_case{"group writable", 0660, 0, false},
                                           file_case{"writable by others", 0602, 0, false},
                                           file_case{"at the size limit", 0600, 64 * 1024 - 50,
                                                     true},
                                           file_case{"too big", 0600, 64 * 1024, false}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) ch = ch == ' ' ? '_' : ch;
                           return name;
                         });

TEST(settings_file, missing_file_or_folder_reads_nothing) {
  temp_folder temp;
  std::string value;
  platform::os::set_settings_file(temp.path + "/absent.txt");
  EXPECT_FALSE(read_setting(key, "Path", value));
  // A folder exists and can be opened, so it has to be refused for not being a regular file with
  // settings.
  platform::os::set_settings_file(temp.path);
  EXPECT_FALSE(read_setting(key, "Path", value));
  platform::os::set_settings_file("");
}

}  // namespace
