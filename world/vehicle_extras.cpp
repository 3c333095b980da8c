// What the vehicle windows show and the panels and radios read: each vehicle folder's picture
// (a silhouette of its kind with its name) and read-me, the external panel's selection files,
// and the radio stations of both sceneries.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/context.h"
#include "platform/image/image.h"
#include "pictures.h"
#include "scenery_layout.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace gdi = platform::gdi;
namespace img = platform::image;

constexpr int picture_size = 512;

// Makes the missing parent folders first, since opening a stream does not; a failure there throws
// instead of returning false. Binary mode keeps the line ends just as the text has them.
bool write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, which type_of then takes for an airplane.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The kinds drawn, by the word of the [type] line ("hang_glider" before "glider").
enum class kind { fixed_wing, flex_wing, rotor, marine, land, balloon };
struct type_word {
  const char* word;
  const char* title;
  kind drawn;
};
// The first word found anywhere in the line wins, so a word must stand before the shorter ones it
// contains: "para_glider" before "glider", "autogyro" before "auto". The airplane must stay at
// index 4, where type_of looks for its default.
constexpr type_word types[] = {
    {"hang_glider", "Hang Glider", kind::flex_wing}, {"para_glider", "Para Glider", kind::flex_wing},
    {"ultra_light", "Ultralight", kind::fixed_wing}, {"glider", "Glider", kind::fixed_wing},
    {"airplane", "Airplane", kind::fixed_wing},      {"trike", "Trike", kind::flex_wing},
    {"paraplane", "Paraplane", kind::flex_wing},     {"autogyro", "Autogyro", kind::rotor},
    {"helicopter", "Helicopter", kind::rotor},       {"auto", "Automobile", kind::land},
    {"boat", "Boat", kind::marine},                  {"sub", "Submarine", kind::marine},
    {"balloon", "Balloon", kind::balloon},           {"quad_rotor", "Quad Rotor", kind::rotor}};

// Cuts out the text between the last line break before "[type]" and the key itself: "boat", a tab
// and "[type]" leave "boat" and the tab. The opening bracket in the search keeps "[engine_type]"
// from matching.
const type_word& type_of(const std::string& cfg) {
  const std::size_t line_end = cfg.find("[type]");
  // A setting on the first line has no line break before it, so the cut starts at 0. If the key is
  // missing, line_end is npos and only the text from the last line break on is searched.
  const std::size_t start = cfg.rfind('\n', line_end) == std::string::npos ? 0
                                                                          : cfg.rfind('\n', line_end);
  const std::string line = cfg.substr(start, line_end - start);
  for (const type_word& t : types)
    if (line.find(t.word) != std::string::npos) return t;
  // The airplane, when no word of the table is in the line.
  return types[4];
}

void box(gdi::context& dc, int l, int t, int r, int b, gdi::color c) {
  dc.fill_rect({l, t, r, b}, gdi::solid_brush{c});
}

// A dark silhouette on a sky or sea of the kind's colour.
void draw_silhouette(gdi::context& dc, kind k) {
  const gdi::color dark{40, 40, 48};
  switch (k) {
    case kind::fixed_wing:
      box(dc, 236, 120, 276, 400, dark);  // fuselage
      box(dc, 60, 220, 452, 256, dark);   // wings
      box(dc, 180, 360, 332, 384, dark);  // tail plane
      break;
    case kind::flex_wing:
      // One-pixel rows that widen by two pixels on each side make a triangle: a point at y 140,
      // and 18 to 494 across in the last row.
      for (int y = 0; y < 120; ++y) box(dc, 256 - 2 * y, 140 + y, 256 + 2 * y, 141 + y, dark);
      box(dc, 250, 260, 262, 380, dark);
      break;
    case kind::rotor:
      box(dc, 56, 150, 456, 162, dark);   // rotor
      box(dc, 246, 150, 266, 200, dark);  // mast
      box(dc, 176, 200, 336, 300, dark);  // cabin
      box(dc, 336, 230, 470, 250, dark);  // tail boom
      break;
    case kind::marine:
      // The left edge moves in a pixel a row and the right edge half a pixel, so the hull narrows
      // from 80..432 at the top to 139..403 in its last row.
      for (int y = 0; y < 60; ++y) box(dc, 80 + y, 300 + y, 432 - y / 2, 301 + y, dark);  // hull
      box(dc, 240, 120, 250, 300, dark);  // mast
      box(dc, 250, 140, 360, 290, dark);  // sail
      break;
    case kind::land:
      box(dc, 100, 250, 412, 330, dark);  // body
      box(dc, 170, 190, 340, 250, dark);  // cabin
      box(dc, 130, 320, 190, 380, dark);  // wheels
      box(dc, 322, 320, 382, 380, dark);
      break;
    case kind::balloon:
      for (int y = -130; y <= 130; ++y) {
        // Half the width of a circle of radius 130 round (256, 200) at this row: 130 in the
        // middle, 50 at 120 rows above or below it, and 0 at both ends.
        const int half = static_cast<int>(std::sqrt(130.0 * 130.0 - double(y) * double(y)));
        box(dc, 256 - half, 200 + y, 256 + half, 201 + y, dark);
      }
      box(dc, 230, 370, 282, 410, dark);  // basket
      break;
  }
}

// Paints from back to front in a device context (background, silhouette, name), then copies the
// result pixel by pixel into an image that can be saved.
bool write_picture(const fs::path& path, const type_word& type, const std::string& name) {
  auto dc = gdi::context::create(picture_size, picture_size);
  if (!dc) return false;
  const bool water = type.drawn == kind::marine;
  box(*dc, 0, 0, picture_size, picture_size,
      water ? gdi::color{70, 120, 170} : gdi::color{150, 190, 230});
  draw_silhouette(*dc, type.drawn);
  gdi::font_desc desc;
  desc.height = -40;
  desc.weight = 700;
  dc->select(gdi::font::create(desc));
  dc->set_background_mode(gdi::background_mode::transparent);
  dc->set_text_color({255, 255, 255});
  // The name's band starts at 430, below the lowest shape, the balloon's basket, which ends at
  // 410. A taller silhouette would run into the text.
  gdi::rect r{0, 430, picture_size, 500};
  dc->draw_text(name, r, gdi::text_format::center);

  img::image image;
  std::string error;
  if (!img::create_image(image, img::format::x8r8g8b8, img::image_type::texture, picture_size,
                         picture_size, 1, 1, error)) {
    return false;
  }
  img::surface& s = image.at(0, 0);
  for (int y = 0; y < picture_size; ++y) {
    // Rows are found by the surface's own pitch in bytes, not by the width, so the copy also holds
    // if rows are padded.
    auto* row = reinterpret_cast<std::uint32_t*>(s.bytes.data() + std::size_t(y) * s.row_pitch);
    // The top byte is forced to FF, whatever the context gives there.
    for (int x = 0; x < picture_size; ++x) row[x] = dc->pixel(x, y) | 0xFF000000u;
  }
  return world_pictures::save(path, image);
}

// Stops at the first failure and leaves the files written so far in place. The "vehicles" folder
// must exist, as the directory iterator throws without it.
bool write_vehicle_extras(const fs::path& root) {
  for (const auto& entry : fs::directory_iterator(root / "vehicles")) {
    // Loose files beside the vehicle folders get no picture or read-me.
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    const type_word& type = type_of(read_text(entry.path() / "vehicle.cfg"));
    if (!write_picture(entry.path() / "vehicle.jpg", type, name) ||
        !write_text(entry.path() / "readme.txt",
                    "Vehicle:\t" + name + "\r\nType:\t" + type.title +
                        "\r\nFolder:\tvehicles\\" + name + "\r\n")) {
      return false;
    }
  }
  // The external panel's selection files, one for each default choice, each naming its
  // family's panel and placing it along the bottom of the view; and the compass.
  const struct {
    const char* file;
    const char* panel;  // a number of "panel_%d", or a name
    float x, y;
  } selections[] = {
      {"hang_glider", "2", 0.0f, -0.39f}, {"para_glider", "2", 0.0f, -0.39f},
      {"glider", "2", 0.0f, -0.39f},      {"ultralight", "1", 0.0f, -0.29f},
      {"twin", "1", 0.0f, -0.29f},        {"plane", "1", 0.0f, -0.29f},
      {"trike", "1", 0.0f, -0.29f},       {"paraplane", "1", 0.0f, -0.29f},
      {"autogyro", "1", 0.0f, -0.29f},    {"helicopter", "1", 0.0f, -0.29f},
      {"balloon", "1", 0.0f, -0.29f},     {"quadrotor", "1", 0.0f, -0.29f},
      {"car", "4", 0.0f, -0.4f},          {"boat_azipod", "3", 0.0f, -0.39f},
      {"boat_twin", "3", 0.0f, -0.39f},   {"sail", "3", 0.0f, -0.39f},
      {"boat", "3", 0.0f, -0.39f},        {"sub", "6", 0.0f, -0.4f},
      {"compass", "compass", 0.48f, -0.33f}};
  for (const auto& s : selections) {
    // The first character decides which key follows the value: "2" becomes "2 panel_number", while
    // "compass" becomes "compass panel_name".
    const bool numbered = s.panel[0] >= '0' && s.panel[0] <= '9';
    char placement[160];
    // %g rounds to six significant digits, so the float -0.39f is written as -0.39 without its
    // binary remainder. The text takes about 100 of the 160 characters; snprintf would cut a
    // longer one without an error here.
    std::snprintf(placement, sizeof placement,
                  "1 panel_scale\r\n%g panel_x\r\n%g panel_y\r\n1 panel_z\r\n0 panel_alfa\r\n"
                  "0 panel_beta\r\n0 panel_gama\r\n",
                  static_cast<double>(s.x), static_cast<double>(s.y));
    if (!write_text(root / "panels" / (std::string(s.file) + ".cfg"),
                    std::string(s.panel) + (numbered ? " panel_number\r\n" : " panel_name\r\n") +
                        placement)) {
      return false;
    }
  }
  // An ADF, a VOR and an ILS inside each scenery, in the importer's lines.
  for (const world_layout::grid_bounds& g : {world_layout::coast_grid, world_layout::reef_grid}) {
    const double lon = (g.west + g.east) / 2.0, lat = (g.south + g.north) / 2.0;
    // An eighth of the grid's width sets the stations apart round its middle. For a grid from 10
    // to 18 east this is 1: the ADF stands at 13, the VOR at 15, and the ILS at 14 but 1 south of
    // the middle.
    const double d = (g.east - g.west) / 8.0;
    char stations[512];
    // The arguments run line by line: name, frequency, east, north. Only the ILS takes a heading
    // from them, the other two have a fixed 0. The letter after the grid's name keeps the three
    // station names of a scenery apart.
    std::snprintf(stations, sizeof stations,
                  "ADF\t%sN\t%5.2f\t%8.6f\t%8.6f\t0\t100000\n"
                  "VOR\t%sV\t%5.2f\t%8.6f\t%8.6f\t0\t100000\n"
                  "ILS\t%sI\t%5.2f\t%8.6f\t%8.6f\t%5.2f\t100000\n",
                  g.name, 350.0, lon - d, lat, g.name, 113.9, lon + d, lat, g.name, 110.3, lon,
                  lat - d, 90.0);
    if (!write_text(root / "scenery" / g.name / "navaids.txt",
                    std::string("// Kestrune - NavAids File \n// \n"
                                "// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
                                "// ----\t----\t----\t----\t-----\t---\t----- \n") +
                        stations)) {
      return false;
    }
  }
  return true;
}

// After "vehicles" (steps run in name order): the folders exist then.
const world_step step("vehicles_extras", &write_vehicle_extras);

}  // namespace
