// The colour map file: three tables of seven rows and two height colours, each record ended by
// its tag. A file that cannot be read whole leaves the built-in table in place.
#include <algorithm>
#include <charconv>
#include <string>

#include "environment/color_map.h"
#include "environment/sky.h"
#include "environment/sky_local.h"
#include "platform/os/files.h"

namespace {

constexpr std::size_t color_map_limit = 1 << 16;  // the table is under a kilobyte

class color_map_reader {
 public:
  explicit color_map_reader(std::string_view text) : in_(text) {}

  // count integers into `out`, the first `channels` of them clamped to 0..255, then the tag.
  bool record(std::int32_t* out, int count, int channels, const char* tag) {
    for (int i = 0; i < count; ++i) {
      if (!integer(out[i])) return false;
      if (i < channels) out[i] = std::clamp(out[i], 0, 255);
    }
    std::string_view token;
    return in_.next(token) && token == tag;
  }

 private:
  bool integer(std::int32_t& out) {
    std::string_view token;
    if (!in_.next(token)) return false;
    if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, out);
    return ec == std::errc() && ptr == end;  // an overflow fails too
  }

  sky_text::token_reader in_;
};

}  // namespace

bool parse_color_map(std::string_view text, color_tables& out) {
  color_map_reader in(text);
  color_tables read{};
  color_table* tables[3] = {&read.light_table, &read.fog_table, &read.sky_table};
  for (int t = 0; t < 3; ++t) {
    for (auto& row : *tables[t]) {
      // The key (last column) is not a colour.
      if (!in.record(row, color_columns, color_key_column, color_map_tags[t])) return false;
    }
  }
  if (!in.record(read.high_fog, 3, 3, color_map_tags[3]) ||
      !in.record(read.high_sky, 3, 3, color_map_tags[4])) {
    return false;
  }
  out = read;
  return true;
}

bool sky::read_color_map(const char* file_name) {
  std::string text;
  return platform::os::read_file(file_name, text, color_map_limit) && parse_color_map(text, tables);
}

void sky::default_color_map() {
  tables = built_in_color_tables;
}
