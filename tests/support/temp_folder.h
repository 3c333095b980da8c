// A fresh temporary folder that becomes the working folder for a test's lifetime, since the
// program reads and writes everything relative to its working folder.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (relative to the folder, '/' separated), creating its folders.
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace test_support
