// Aerial photos laid over the terrain: the scenery's "photos.txt", the photos' rectangles in
// grid cells, the cells they mark, which near tile shows which photo, and loading only the
// photos some tile shows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/gfx/resources.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "scene/scene_proxie.h"
#include "scenery/terrain.h"

namespace {

constexpr std::size_t max_line = 257;
constexpr int max_empty_lines = 100;
constexpr std::size_t max_file_bytes = 1 << 20;
constexpr std::int32_t tile_cells = terrain::cells_per_tile;
// The top bit of a texture_map byte marks a cell as covered by a photo; the lower seven bits are
// kept as they are.
constexpr std::uint8_t photo_bit = 0x80;

// unique_ptr does not call its deleter for a null pointer, so a failed open never reaches fclose.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Floor division and the rounding of a cell index to whole tiles.
std::int32_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division rounds towards zero, so a negative quotient with a remainder is taken one lower:
  // -1 / 12 gives 0 and becomes -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}
std::int32_t round_up(std::int32_t v) {
  // Upwards means towards positive on both sides of zero. With 12 cells to a tile, 13 becomes 24
  // and -13 becomes -12.
  return static_cast<std::int32_t>(
      std::int64_t{floor_div(std::int64_t{v} + tile_cells - 1, tile_cells)} * tile_cells);
}
std::int32_t round_down(std::int32_t v) {
  // With the same 12 cells, 13 becomes 12 and -13 becomes -24.
  return static_cast<std::int32_t>(std::int64_t{floor_div(v, tile_cells)} * tile_cells);
}

// The number at the start of a line; false when there is none or it is not finite.
bool leading_number(std::string_view line, double& out) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // from_chars accepts neither leading blanks nor a plus sign, so both are skipped beforehand.
  if (i < line.size() && line[i] == '+') ++i;
  const auto [end, error] = std::from_chars(line.data() + i, line.data() + line.size(), out);
  // Parsing stops at the first character that can't belong to the number, so "12.5 [west]" gives
  // 12.5. The last test is needed because from_chars also reads "inf" and "nan".
  return error == std::errc{} && end != line.data() + i && std::isfinite(out);
}

// The first word of a line.
std::string_view leading_word(std::string_view line) {
  std::size_t b = 0;
  while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
  return line.substr(b, e - b);
}

// One photo as the file gives it.
struct photo_entry {
  std::string name;
  double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
  // Cleared by an unusable name or by a bound that isn't a number; the photo is then logged and
  // left out.
  bool valid = true;
};

}  // namespace

bool terrain::load_photos() {
  // Done before the file is opened, so a scenery without the file is not left with the previous
  // one's photos.
  release_photos();
  const std::string path = std::string("scenery\\") + proxie.scenery_name + "\\photos.txt";
  const std::unique_ptr<std::FILE, file_closer> f(platform::os::open_file(path, "rb"));
  if (!f) return false;
  std::string text;
  char chunk[4096];
  std::size_t got = 0;
  // The size is checked before each chunk, so reading stops once the limit is reached and the rest
  // of the file is ignored.
  while (text.size() < max_file_bytes && (got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    text.append(chunk, got);
  }
  read_photos(text);
  return true;
}

void terrain::read_photos(std::string_view text) {
  release_photos();
  // Starts with one entry so that bounds written before the first name have somewhere to go; they
  // count for the first photo.
  std::vector<photo_entry> entries(1);
  std::int32_t names = 0;
  int empty_run = 0;
  std::size_t at = 0;
  // A long run of empty lines ends the reading; any other line starts the count again.
  while (at < text.size() && empty_run < max_empty_lines) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > max_line) line = line.substr(0, max_line);
    if (line.empty()) {
      ++empty_run;
      continue;
    }
    empty_run = 0;
    // A "//" anywhere drops the whole line, not just the part after it.
    if (line.find("//") != std::string_view::npos) continue;
    const std::size_t open = line.find('['), close = line.find(']');
    // Lines carry the value first and the key in brackets after it, as in "12.5 [west]". A line
    // without a bracketed key is passed over.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
    const std::string_view key = line.substr(open, close - open + 1);
    double value = 0.0;
    const bool number = leading_number(line, value);
    if (key == "[clip_photos]") {
      if (number) clip_photos = value != 0.0;
      continue;
    }
    if (key == "[name]") {
      // The count goes on past the limit, so that the bounds following a surplus name are skipped
      // below and can't overwrite the last accepted photo.
      if (++names > max_photos) continue;
      // The first name fills the entry that already exists; later ones open a new one.
      if (names > 1) entries.emplace_back();
      photo_entry& p = entries.back();
      const std::string_view word = leading_word(line);
      p.name.assign(word);
      // The name is later joined to the scenery's folder, so it must be one path component, and it
      // must leave room for the terminating zero in photo_names.
      if (word.empty() || word.size() >= photo_name_size ||
          !platform::os::is_single_component(p.name.c_str())) {
        p.valid = false;
      }
      continue;
    }
    if (names > max_photos) continue;
    photo_entry& p = entries.back();
    double* bound = key == "[west]"    ? &p.west
                    : key == "[east]"  ? &p.east
                    : key == "[north]" ? &p.north
                    : key == "[south]" ? &p.south
                                       : nullptr;
    if (!bound) continue;
    if (number) {
      *bound = value;
    } else {
      p.valid = false;
    }
  }
  if (names == 0) entries.clear();

  for (const photo_entry& p : entries) {
    if (!p.valid) {
      app.log("Photo %s skipped", p.name.c_str());
      continue;
    }
    std::int32_t west = 0, south = 0, east = 0, north = 0;
    proxie.geo_to_photo_pixel(p.west, p.south, west, south);
    proxie.geo_to_photo_pixel(p.east, p.north, east, north);
    // assign_photos divides by the width and height, so neither may be zero.
    if (east == west || north == south) {
      app.log("Photo %s skipped: its bounds enclose no cells", p.name.c_str());
      continue;
    }
    // The index advances only for accepted photos, so the arrays have no gaps.
    const std::int32_t i = photo_count++;
    std::snprintf(photo_names[i], sizeof photo_names[i], "%s", p.name.c_str());
    photo_west[i] = west, photo_south[i] = south, photo_east[i] = east, photo_north[i] = north;
  }
  // make_unique zeroes the array, so no tile shows a photo until assign_photos has run.
  if (photo_count > 0 && near_tiles) tile_photos = std::make_unique<std::int32_t[]>(near_count);
  mark_photo_cells();
}

void terrain::mark_photo_cells() {
  if (photo_count == 0 || !texture_map) return;
  // When this is false the same rectangles are walked to clear the bit, which undoes an earlier
  // marking.
  const bool mark = app.use_photos && clip_photos;
  for (std::int32_t i = 0; i < photo_count; ++i) {
    std::int32_t x0 = photo_west[i], z0 = photo_south[i], x1 = photo_east[i], z1 = photo_north[i];
    if (clip_photos) {
      // Shrinks the rectangle to whole tiles. With 12 cells to a tile, 5 to 30 becomes 12 to 24; a
      // photo too small for one tile leaves an empty range and marks nothing.
      x0 = round_up(x0), z0 = round_up(z0), x1 = round_down(x1), z1 = round_down(z1);
    }
    x0 = std::max(x0, 0), z0 = std::max(z0, 0);
    x1 = std::min(x1, cols), z1 = std::min(z1, rows);
    for (std::int32_t z = z0; z < z1; ++z) {
      // The wider type keeps the row offset from overflowing on large maps.
      std::uint8_t* row = texture_map + std::int64_t{z} * cols;
      for (std::int32_t x = x0; x < x1; ++x) {
        row[x] = mark ? static_cast<std::uint8_t>(row[x] | photo_bit)
                      : static_cast<std::uint8_t>(row[x] & ~photo_bit);
      }
    }
  }
}

void terrain::assign_photos(bool* used) {
  if (!tile_photos || !near_tiles) return;
  // Starts from no photo at all. Where photos overlap, the later one in the list wins, since it
  // writes last.
  std::fill_n(tile_photos.get(), near_count, 0);
  constexpr std::int32_t last = tiles_per_side - 1;
  for (std::int32_t i = 0; i < photo_count; ++i) {
    const std::int32_t west = photo_west[i], south = photo_south[i];
    const std::int32_t east = photo_east[i], north = photo_north[i];
    // The clamps let a photo outside the near grid produce an empty range: the first row becomes
    // last + 1 or the last row becomes -1.
    const std::int32_t r0 =
        std::clamp(floor_div(std::int64_t{row_offset} + south, tile_cells), 0, last + 1);
    const std::int32_t r1 =
        std::clamp(floor_div(std::int64_t{row_offset} + north, tile_cells), -1, last);
    const std::int32_t c0 =
        std::clamp(floor_div(std::int64_t{column_offset} + west, tile_cells), 0, last + 1);
    const std::int32_t c1 =
        std::clamp(floor_div(std::int64_t{column_offset} + east, tile_cells), -1, last);
    const auto width = static_cast<float>(east - west);
    const auto height = static_cast<float>(north - south);
    for (std::int32_t r = r0; r <= r1; ++r) {
      // The tile's southern edge in scenery cells, which reverses the offset added when the range
      // was found.
      const std::int32_t g = tile_cells * r - row_offset;
      for (std::int32_t c = c0; c <= c1; ++c) {
        const std::int32_t h = tile_cells * c - column_offset;
        // With clip_photos a tile takes the photo only if it lies wholly inside it; otherwise
        // touching it is enough.
        if (clip_photos && !(south <= g && g + tile_cells - 1 <= north && west <= h &&
                             h + tile_cells - 1 <= east)) {
          continue;
        }
        tile_photos[r * tiles_per_side + c] = i + 1;
        if (used) used[i] = true;
        // V runs backwards because the image's top row is north. For a 12-cell tile placed 12
        // cells in from the south-west corner of a 48 by 48 photo, u runs from 0.25 to 0.5 and v
        // from 0.75 to 0.5.
        near_tiles[r * tiles_per_side + c].set_texture_coords(
            static_cast<float>(tile_cells) / width, -static_cast<float>(tile_cells) / height,
            static_cast<float>(h - west) / width, 1.0f - static_cast<float>(g - south) / height);
      }
    }
  }
}

void terrain::rebuild_tiles() {
  if (photo_count == 0 || !near_tiles) return;
  if (app.use_photos) {
    assign_photos(nullptr);
  } else {
    // These four values ask for the level texture's own repeating coordinates. The assignments
    // stay in tile_photos, but tile_has_photo ignores them while photos are off.
    for (std::int32_t i = 0; i < near_count; ++i) near_tiles[i].set_texture_coords(1, 1, 0, 0);
  }
  mark_photo_cells();
}

void terrain::stream_photos() {
  if (photo_count == 0 || !tile_photos || !near_tiles) return;
  std::int32_t before[near_count];
  // assign_photos clears the list, so the old state is kept to find the tiles that lose their
  // photo.
  std::copy_n(tile_photos.get(), near_count, before);
  bool used[max_photos] = {};
  assign_photos(used);
  for (std::int32_t i = 0; i < near_count; ++i) {
    // Such a tile goes back to its level texture, and the photo's coordinates would stretch that
    // wrongly.
    if (before[i] > 0 && tile_photos[i] == 0) near_tiles[i].set_texture_coords(1, 1, 0, 0);
  }
  for (std::int32_t i = 0; i < photo_count; ++i) {
    // A photo that no tile shows gives up its texture. The null pointer makes the branch below
    // load it again once a tile needs it.
    if (!used[i] && photos[i]) {
      platform::gfx::release(photos[i]);
      photos[i] = nullptr;
    } else if (used[i] && !photos[i] && app.device) {
      // A loader thread reads the file while the loading screen runs.
      constexpr const char* text = "Loading photo texture";
      proxie.loading_message("%s", text);
      const std::string path =
          std::string("scenery\\") + proxie.scenery_name + "\\" + photo_names[i];
      proxie.load_texture_threaded(path.c_str(), &photos[i], text);
    }
  }
}

void terrain::release_photos() {
  // Taken by reference, so the array's own pointers are cleared and no released texture can be
  // reused.
  for (platform::gfx::texture*& t : photos) {
    platform::gfx::release(t);
    t = nullptr;
  }
  // A count of zero makes the marking, rebuilding and streaming methods return at once.
  photo_count = 0;
  clip_photos = false;
  std::memset(photo_names, 0, sizeof photo_names);
  for (std::int32_t* a : {photo_west, photo_south, photo_east, photo_north}) {
    std::fill_n(a, max_photos, 0);
  }
  tile_photos.reset();
}

void terrain_tile::set_texture_coords(float du, float dv, float u_first, float v_first) {
  if (!usable()) return;
  void* data = nullptr;
  // If the lock fails, the tile keeps its former coordinates.
  if (platform::os::failed(vertices->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<terrain_vertex*>(data);
  // Exact comparison works because the callers pass these literals. A photo exactly one tile in
  // size can't be mistaken for them, since its dv is -1.
  const bool classes = du == 1.0f && dv == 1.0f && u_first == 0.0f && v_first == 0.0f;
  const float k = texture_repeat();
  const auto n = static_cast<float>(quads);
  // Vertices lie row by row, quads + 1 to a row, so one running index follows both loops.
  std::uint32_t i = 0;
  for (std::int32_t r = 0; r <= quads; ++r) {
    for (std::int32_t c = 0; c <= quads; ++c, ++i) {
      const auto fc = static_cast<float>(c), fr = static_cast<float>(r);
      // With four quads, a first u of 0.25 and a du of 0.25, the middle column gets 0.375. Only u
      // and v are written, and the rest of the vertex stays as it was.
      v[i].u = classes ? fc * k : u_first + fc / n * du;
      v[i].v = classes ? fr * k : v_first + fr / n * dv;
    }
  }
  vertices->unlock();
}
