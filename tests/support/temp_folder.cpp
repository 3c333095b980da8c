// Temporary working folders for tests.
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

temp_folder::temp_folder() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "kestrune-test-XXXXXX").string();
  // mkdtemp fills in the six X's inside the string's own buffer, so `pattern` holds the real name
  // afterwards; a failure throws before the working folder has changed.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
  fs::current_path(path_);
}

temp_folder::~temp_folder() {
  std::error_code ec;
  // The process leaves the folder before it is removed, and the error_code forms keep the
  // destructor from throwing.
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void temp_folder::write(const std::string& name, const std::string& content) const {
  const fs::path p = path_ / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string temp_folder::read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace test_support
