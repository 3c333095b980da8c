// The vehicles' paint: a livery texture per vehicle, drawn with the 2D drawing layer (a base
// colour, a stripe, its belly or boot-top, its registration or hull number), and the texture
// coordinates that lay it on a body: its two sides, its flying surfaces, a balloon's gores.
#pragma once

#include <filesystem>
#include <string>

#include "model_kit.h"

namespace livery {

struct colour {
  float r, g, b;
};

enum class layout {
  airframe,  // sides above, the flying surfaces' band below
  envelope,  // a balloon's gores round it, a band with the registration
};

struct scheme {
  colour base;
  colour stripe;
  colour belly;            // under the stripe (a hull's antifouling, an airframe's underside)
  std::string mark;        // the registration or hull number, on both sides
  float stripe_at = 0.5f;  // the stripe's middle, 0 at the top of the sides and 1 at the bottom
  float belly_from = 0.75f;
  bool mark_forward = false;  // near the bow instead of near the tail
  layout kind = layout::airframe;
};

// The livery as a JPEG texture at `path`; false, with a line naming the file, on failure.
bool draw(const std::filesystem::path& path, const scheme& s);

// The sides of a body from z0 (its tail) to z1 (its nose) and from y0 (its bottom) to y1: each
// side sees the livery read from the tail to the nose as it should, the top and bottom take the
// side their normal leans to.
model_kit::uv_map sides(float z0, float z1, float y0, float y1);
// Flying surfaces of half span `half_span` about x = `centre_x`: their tips take the stripe.
model_kit::uv_map surfaces(float half_span, float centre_x = 0.0f);
// A balloon's envelope about the vertical axis through (x, z), from y0 to y1.
model_kit::uv_map gores(float x, float z, float y0, float y1);

}  // namespace livery
