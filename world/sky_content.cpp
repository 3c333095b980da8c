// The sky's content in the graphics folder: the colour map (the built-in table in the file's
// format), the star map (a seeded catalogue, brightest first, spread evenly over the sphere),
// the star's soft round texture and the moon's face.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "environment/color_map.h"
#include "pictures.h"
#include "world_steps.h"

namespace {

namespace img = platform::image;
namespace fs = std::filesystem;
using world_pictures::argb;
using world_pictures::radius;

constexpr int star_count = 2048;
constexpr float pi = 3.14159265f;

bool write_text(const fs::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string color_map_text() {
  const color_tables& t = built_in_color_tables;
  const color_table* tables[3] = {&t.light_table, &t.fog_table, &t.sky_table};
  std::string text;
  char line[96];
  for (int i = 0; i < 3; ++i) {
    for (const auto& r : *tables[i]) {
      std::snprintf(line, sizeof line, "%d %d %d %d %d %s\n", r[0], r[1], r[2], r[3], r[4],
                    color_map_tags[i]);
      text += line;
    }
  }
  for (int i = 0; i < 2; ++i) {
    const std::int32_t* c = i == 0 ? t.high_fog : t.high_sky;
    std::snprintf(line, sizeof line, "%d %d %d %s\n", c[0], c[1], c[2], color_map_tags[3 + i]);
    text += line;
  }
  return text;
}

struct star_record {
  float size, a, b;
};

// A catalogue of mostly faint stars with a few bright ones, uniform over the sphere. The sky
// draws the first few hundred, so the brightest come first.
std::string star_map_text() {
  std::mt19937 generator(20050101u);
  const auto uniform = [&generator] { return static_cast<float>(generator() >> 8) / 16777216.0f; };
  std::vector<star_record> stars(star_count);
  for (star_record& s : stars) {
    const float u = uniform();
    s.size = 0.2f + 2.8f * u * u * u * u;
    s.a = 360.0f * uniform();
    s.b = std::asin(2.0f * uniform() - 1.0f) * 180.0f / pi;
  }
  std::stable_sort(stars.begin(), stars.end(),
                   [](const star_record& x, const star_record& y) { return x.size > y.size; });
  std::string text = std::to_string(star_count) + "\n";
  char line[64];
  for (const star_record& s : stars) {
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", static_cast<double>(s.size),
                  static_cast<double>(s.a), static_cast<double>(s.b));
    text += line;
  }
  return text;
}

// A white point fading smoothly to nothing at the edge, in the alpha as in the colour.
std::uint32_t star(float s, float t) {
  const float glow = std::pow(std::fmax(0.0f, 1.0f - radius(s, t)), 2.0f);
  return argb(glow, glow, glow, glow);
}

// Dark seas and bright-rimmed craters on a grey disc; clear outside it.
struct crater {
  float s, t, r;
};
constexpr crater seas[] = {
    {0.38f, 0.35f, 0.16f}, {0.6f, 0.42f, 0.12f}, {0.45f, 0.62f, 0.1f}, {0.68f, 0.66f, 0.08f}};
constexpr crater craters[] = {{0.3f, 0.7f, 0.05f},   {0.55f, 0.82f, 0.07f}, {0.74f, 0.28f, 0.04f},
                              {0.22f, 0.48f, 0.04f}, {0.5f, 0.22f, 0.03f},  {0.8f, 0.5f, 0.035f}};

std::uint32_t moon(float s, float t) {
  const float r = radius(s, t);
  if (r >= 1.0f) return 0;
  float grey = 0.78f;
  for (const crater& c : seas) {
    const float d = std::hypot(s - c.s, t - c.t) / c.r;
    if (d < 1.0f) grey -= 0.22f * (1.0f - d * d);
  }
  for (const crater& c : craters) {
    const float d = std::hypot(s - c.s, t - c.t) / c.r;
    if (d < 1.0f) grey += d > 0.75f ? 0.12f : -0.08f;
  }
  const float edge = std::fmin(1.0f, (1.0f - r) * 40.0f);  // a soft one-texel rim
  return argb(edge, grey, grey, grey);
}

bool write_sky_content(const fs::path& root) {
  const fs::path g = root / "graphics";
  return write_text(g / "color_map.txt", color_map_text()) &&
         write_text(g / "star_map.txt", star_map_text()) &&
         world_pictures::draw(g / "star.dds", img::format::a8r8g8b8, 16, 16, star) &&
         world_pictures::draw(g / "moon.dds", img::format::a8r8g8b8, 256, 256, moon);
}

const world_step sky_content_step("sky_content", write_sky_content);

}  // namespace
