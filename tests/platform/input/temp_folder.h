// A private folder under the system's temporary folder for one test, removed with its contents
// afterwards, and a helper writing a file with given permissions into it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

struct temp_folder {
  std::string path;

  temp_folder() {
    char name[] = "/tmp/ks_input_XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  ~temp_folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }

  // Writes `text` to the file `name` in the folder with the permission bits `mode`.
  std::string write(const std::string& name, const std::string& text, mode_t mode = 0600) const {
    const std::string file = path + "/" + name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    chmod(file.c_str(), mode);
    return file;
  }
};
