// The land tests' sceneries and states.
#include "scenery_fixture.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/d3d_app.h"
#include "platform/image/image.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scenery/texture_map.h"
#include "support/headless_device.h"

namespace scenery_test {

namespace img = platform::image;

// Nine significant digits keep the edges of a small grid apart, such as 10 and 10.01. The
// projection and the unit are fixed, and the whole text has to fit the buffer, as snprintf cuts
// what is over.
std::string header_text(const grid_spec& g) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "file_title = %s\ndata_format = %s\nmap_projection = Lat/Lon\n"
                "left_map_x = %.9g\nlower_map_y = %.9g\nright_map_x = %.9g\nupper_map_y = %.9g\n"
                "number_of_rows = %d\nnumber_of_columns = %d\nelev_m_unit = meters\n"
                "elev_m_minimum = %.9g\nelev_m_maximum = %.9g\nelev_m_missing_flag = %d\n",
                g.title.c_str(), g.format.c_str(), g.west, g.south, g.east, g.north, g.rows, g.cols,
                g.elev_min, g.elev_max, g.missing);
  return text;
}

// Low byte first, whatever the host's order. The cast to unsigned keeps the sign out of the shift:
// -2 becomes 0xFFFE and is written as FE FF.
std::string sample_bytes(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// Row by row, so sample (r, c) lies at r * cols + c; with base 100, 3 a column and 2 a row, sample
// (3, 4) is 118. Values must stay within 16 bits.
std::vector<std::int16_t> plane(int rows, int cols, int base, int per_col, int per_row) {
  std::vector<std::int16_t> out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      out.push_back(static_cast<std::int16_t>(base + per_col * c + per_row * r));
  return out;
}

void write_grid(const test_support::temp_folder& folder, const std::string& name,
                const grid_spec& g, const std::vector<std::int16_t>& samples) {
  folder.write("scenery/" + name + "/" + name + ".hdr", header_text(g));
  folder.write("scenery/" + name + "/" + name + ".bin", sample_bytes(samples));
}

// A failed assertion returns from this function only: no file is written and the caller runs on
// with the failure recorded.
void write_image(const test_support::temp_folder& folder, const std::string& name, int w, int h,
                 const std::function<std::uint32_t(int x, int y)>& texel) {
  img::image im;
  std::string error;
  ASSERT_TRUE(img::create_image(im, img::format::a8r8g8b8, img::image_type::texture,
                                static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 1, 1,
                                error));
  img::surface& s = im.at(0, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = texel(x, y);
      // Rows are placed by the surface's pitch, which need not be w * 4.
      std::memcpy(s.bytes.data() + y * s.row_pitch + x * 4, &v, 4);
    }
  }
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(img::write_dds(im, bytes, error));
  folder.write(name, std::string(bytes.begin(), bytes.end()));
}

// The first line holds the rule count and the width; the closing 0 after the blank line is the
// number of arrays.
std::string rules_text(float width, const std::vector<std::string>& rule_lines) {
  std::string text = std::to_string(rule_lines.size()) + "\t" + std::to_string(width) + "\n";
  for (const std::string& line : rule_lines) text += line + "\n";
  return text + "\n0\n";
}

// The corners run clockwise seen from above, with x to the right and z up, and both triangles
// share the diagonal from corner 0 to corner 2. With x = 10 and half = 2 the square spans 8 to 12.
std::string flat_square(float x, float z, float half, float y) {
  const auto v = [&](float dx, float dz) {
    return std::to_string(x + dx) + ";" + std::to_string(y) + ";" + std::to_string(z + dz) + ";";
  };
  return "xof 0303txt 0032\nMesh square {\n4;\n" + v(-half, -half) + "," + v(-half, half) + "," +
         v(half, half) + "," + v(half, -half) +
         ";\n2;\n3;0,1,2;,3;0,2,3;;\nMeshMaterialList { 1; 2; 0,0;; Material { 1;1;1;1;; 0.0; "
         "0;0;0;; 0;0;0;; } }\n}\n";
}

void update_with_roof(const test_support::temp_folder& folder, float x, float z, float half,
                      float y) {
  folder.write("roof.x", flat_square(x, z, half, y));
  auto roof = std::make_unique<mesh>();
  ASSERT_TRUE(roof->load("roof.x"));
  // The roof stays owned here and the land holds a plain pointer, so it must be removed before
  // this function returns and destroys it. Its world matrix is brought up to date before the
  // land's update draws it.
  world.land.objects_frame->add_child(roof.get());
  world.land.objects_frame->update_world();
  world.land.update();
  world.land.objects_frame->remove_child(roof.get());
}

// The order of heights_ is the one restore() indexes by, so the two lists must change together.
camera_and_sun::camera_and_sun()
    : world_(world.camera.world),
      view_pitch_(world.camera.view_pitch),
      view_yaw_(world.camera.view_yaw),
      heights_{proxie.camera_ground,
               proxie.camera_water,
               proxie.camera_alt,
               proxie.camera_clearance,
               proxie.camera_object_clearance,
               proxie.camera_north},
      above_water_(proxie.camera_above_water),
      night_(proxie.night),
      sky_state_{proxie.sky_state[0], proxie.sky_state[1], proxie.sky_state[2],
                 proxie.sky_state[3]},
      sun_color_{proxie.sun_color[0], proxie.sun_color[1], proxie.sun_color[2]},
      sun_(world.sky.sun_light.d3d_light) {}

void camera_and_sun::restore() const {
  camera& c = world.camera;
  const platform::math::matrix& m = world_;
  c.set_position(m.m[3][0], m.m[3][1], m.m[3][2]);
  // Row 2 is the forward axis and row 1 the up axis of the saved matrix.
  c.set_direction(m.m[2][0], m.m[2][1], m.m[2][2], m.m[1][0], m.m[1][1], m.m[1][2]);
  c.derive_rotations();
  // Written after derive_rotations(), so that the saved angles stand whatever it derives from the
  // direction.
  world.camera.view_pitch = view_pitch_;
  world.camera.view_yaw = view_yaw_;
  proxie.camera_ground = heights_[0];
  proxie.camera_water = heights_[1];
  proxie.camera_alt = heights_[2];
  proxie.camera_clearance = heights_[3];
  proxie.camera_object_clearance = heights_[4];
  proxie.camera_north = heights_[5];
  proxie.camera_above_water = above_water_;
  proxie.night = night_;
  for (int i = 0; i < 4; ++i) proxie.sky_state[i] = sky_state_[static_cast<std::size_t>(i)];
  for (int i = 0; i < 3; ++i) proxie.sun_color[i] = sun_color_[static_cast<std::size_t>(i)];
  world.sky.sun_light.d3d_light = sun_;
}

void land_test::SetUp() {
  world.land.reset();
  // Heights are given less the vertical offset: a left-over 1000 m would turn ground at 100 m into
  // -900 m for the next test.
  proxie.origin_offset[0] = proxie.origin_offset[1] = proxie.origin_offset[2] = 0.0f;
  proxie.geo_origin[0] = proxie.geo_origin[1] = 0.0;
  proxie.outside_height = -100.0f;
  proxie.tide_alt = 0.0f;
  // No camera matrix from an earlier test stays referenced.
  proxie.current_camera.world = nullptr;
  app.clear_log();
}

void land_test::TearDown() {
  world.land.reset();
  world.land.release();
  app.clear_log();
}

// The base state comes first. A failed assertion here does not stop a derived SetUp, which has to
// check HasFatalFailure() itself before using the device.
void land_device_test::SetUp() {
  land_test::SetUp();
  ASSERT_NE(test_support::open_headless_device(64, 48, "land test"), nullptr);
  app.read_caps();
  // Set after read_caps(), so that the limit holds whatever the device reported.
  app.max_volume_size = 64;  // as a small device reports it
  app.clear_log();
}

// The one rule spans altitudes from -10000 to 10000 and slopes from 0 to 1000 with probability 1.
// A texture map needs rows x cols entries, 64 for an 8 x 8 grid; an empty one writes no txt.bmp.
void land_device_test::write_scenery(const std::string& name, const grid_spec& g,
                                     const std::vector<std::int16_t>& samples,
                                     const std::vector<std::uint8_t>& texture_map) {
  write_grid(folder, name, g, samples);
  folder.write("scenery/" + name + "/scenery.txt",
               rules_text(300.0f, {"-10000\t10000\t0\t1000\t1\tground.dds"}));
  write_image(folder, "scenery/" + name + "/ground.dds", 64, 64,
              [](int, int) { return 0xFF808080u; });
  if (!texture_map.empty()) {
    const std::vector<std::uint8_t> bmp = encode_texture_map(texture_map.data(), g.rows, g.cols);
    folder.write("scenery/" + name + "/txt.bmp", std::string(bmp.begin(), bmp.end()));
  }
}

// The land lets go of its resources while the device is still open, then the textures go, then the
// device, and the windows last.
void land_device_test::TearDown() {
  land_test::TearDown();
  app.release_texture(&proxie.map_picture);
  app.release_all_textures();
  app.device.reset();
  platform::os::shutdown_windows();
}

}  // namespace scenery_test
