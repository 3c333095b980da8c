// What the panel's files share: the word cursor over a panel or instrument file, the most such a
// file may hold, and the loading scope of panel and instrument meshes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/d3d_app.h"

namespace panel_files {

// The most a panel, instrument or effects file may hold; the rest of a longer file is not read.
inline constexpr std::size_t max_file_bytes = 1 << 20;

// The words of a text separated by white space, as a stream reads them.
class words {
 public:
  explicit words(std::string_view text) : text_(text) {}
  // The next word; false at the end.
  bool next(std::string_view& word) {
    const std::size_t start = text_.find_first_not_of(space, pos_);
    if (start == std::string_view::npos) {
      pos_ = text_.size();
      return false;
    }
    pos_ = std::min(text_.find_first_of(space, start), text_.size());
    word = text_.substr(start, pos_ - start);
    return true;
  }

 private:
  static constexpr std::string_view space = " \t\r\n\v\f";
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Panel and instrument meshes load without mipmaps and with their specular colour limited to
// 0.25; both options come back when the scope ends.
class mesh_scope {
 public:
  mesh_scope() : mipmaps_(app.use_mipmaps), specular_(app.specular_limit) {
    app.use_mipmaps = 0;
    app.specular_limit = 0.25f;
  }
  ~mesh_scope() {
    app.use_mipmaps = mipmaps_;
    app.specular_limit = specular_;
  }
  mesh_scope(const mesh_scope&) = delete;
  mesh_scope& operator=(const mesh_scope&) = delete;

 private:
  std::uint8_t mipmaps_;
  float specular_;
};

}  // namespace panel_files
