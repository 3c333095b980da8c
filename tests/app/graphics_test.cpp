// The 2D drawing record: its fonts, the text operations, the transform helpers, and the
// geometry of the primitives and symbols, checked by their vertices in overlay units.
#include "app/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <utility>

#include "platform/gdi/context.h"
#include "platform/math/math.h"

namespace {

namespace math = platform::math;
constexpr float pi = std::numbers::pi_v<float>;

struct xy {
  float x, y;
};

// Compares position only, in overlay units; z, colour and texture coordinates are left to the
// caller.
void expect_at(const coloured_vertex& v, xy p, const char* what) {
  EXPECT_NEAR(v.x, p.x, 1e-5f) << what;
  EXPECT_NEAR(v.y, p.y, 1e-5f) << what;
}

TEST(GraphicsRecord, MakesSixFontsAndReleasesThemOnce) {
  graphics g;
  struct row {
    std::uint32_t points, flags;
  };
  // Listed by font index, which is how the text operations choose a font: index 1 is the 10-point
  // bold one.
  const row expected[] = {{10, 0}, {10, 1}, {10, 4}, {18, 1}, {12, 1}, {8, 0}};
  for (int i = 0; i < graphics::font_count; ++i) {
    ASSERT_NE(g.fonts[i], nullptr);
    EXPECT_STREQ(g.fonts[i]->face, "NULL");
    EXPECT_EQ(g.fonts[i]->height, expected[i].points) << i;
    EXPECT_EQ(g.fonts[i]->flags, expected[i].flags) << i;
    // Construction makes the font objects only; the atlases come with restore, whose argument
    // limits the texture side.
    EXPECT_FALSE(g.fonts[i]->has_atlas());
  }
  g.restore(4096);
  for (const d3d_font* f : g.fonts) EXPECT_TRUE(f->has_atlas());
  g.release();
  // The second call meets null pointers and has to leave them alone.
  g.release();
  for (const d3d_font* f : g.fonts) EXPECT_EQ(f, nullptr);
  // Without fonts the text operations do nothing.
  EXPECT_TRUE(g.draw_text(0, 0, 1, 1, "x", 0, 1, 1, 0, 0).empty());
}

TEST(GraphicsText, PicksTheFontAndScalesAndPacksColours) {
  graphics g;
  g.restore(4096);
  // Channels are cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. The arguments run red, green,
  // blue, alpha, while the packed value puts alpha on top.
  EXPECT_EQ(graphics::pack_colour(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
  EXPECT_EQ(graphics::pack_colour(0.0f, 0.0f, 1.0f, 0.5f), 0x7F0000FFu);

  // Font indexes outside 0..5 do nothing.
  g.begin_text(6);
  g.queue_text(0, 0, 1, 1, "x", 0, 1, 1, 6, 0);
  EXPECT_TRUE(g.end_text(6).empty());
  EXPECT_TRUE(g.draw_text(0, 0, 1, 1, "x", 0, 1, 1, -1, 0).empty());

  // Bold picks font 1; the text scale multiplies the glyph size.
  const auto width_of = [](std::span<const textured_vertex> v) { return v[2].x - v[0].x; };
  g.text_scale_x = 2.0f;
  const float bold = width_of(g.draw_text_rgba(0, 0, 1, 1, "W", 1, 0.5f, 0, 1, true, 0));
  const d3d_font& f1 = *g.fonts[1];
  const auto& w = f1.glyphs['W' - 32];
  // The atlas width of the glyph in texels, times the text scale of 2, times 2 / 640 because the
  // viewport's 640 pixels span two units. A glyph 8 texels wide would come out at 0.05.
  EXPECT_NEAR(bold, 2.0f * (w.u2 - w.u1) * static_cast<float>(f1.texture_width) * 2.0f / 640.0f,
              1e-6f);
  EXPECT_EQ(g.draw_text_rgba(0, 0, 1, 1, "W", 1, 0.5f, 0, 1, true, 0)[0].colour, 0xFFFF7F00u);
  // draw_text_sized scales x by 0.75 and y by 0.56 of the size.
  const auto sized = g.draw_text_sized(0, 0, 1, 1, "W", 0, 2.0f, true, 0);
  // Size 2 times 0.75 gives 1.5 times the width drawn at size 1; the text scale of 2 applies to
  // both and cancels out.
  EXPECT_NEAR(width_of(sized), bold * 1.5f, 1e-6f);

  g.begin_text(0);
  g.queue_text_rgba(0, 0, 1, 1, "ab", 0, 0, 0, 1, false, 0);
  g.queue_text_at(0, 0, "cd", 0, 1, 1, 0);
  // Both calls queue into font 0, so the batch holds four glyphs of six vertices. Ending it also
  // empties it.
  EXPECT_EQ(g.end_text(0).size(), 24u);
  EXPECT_TRUE(g.fonts[0]->queued().empty());
}

TEST(GraphicsTransform, TextScaleAndClipPlanesFollowTheWorld) {
  graphics g;
  g.screen_scale_x = 2.0f;
  g.screen_scale_y = 1.5f;
  // Scaling comes first, then rotation, then translation, so the rectangle's own axes are
  // stretched before they turn.
  const math::matrix world = math::matrix_multiply(
      math::matrix_multiply(math::matrix_scaling(4.0f, 0.5f, 1.0f), math::matrix_rotation_z(0.3f)),
      math::matrix_translation(0.2f, -0.1f, 0.0f));
  g.fit_text_scale(world);
  // The screen scale is divided by the length of the world's axis: 2 / 4 and 1.5 / 0.5. Reading
  // the matrix diagonal instead would let the rotation in, giving 2 / (4 * cos 0.3), about 0.523.
  EXPECT_NEAR(g.text_scale_x, 0.5f, 1e-5f);
  EXPECT_NEAR(g.text_scale_y, 3.0f, 1e-5f);

  const auto planes = graphics::clip_planes(world, -0.5f, -0.2f, 0.5f, 0.4f);
  // The rectangle is given in local units but the planes lie in the transformed space, so the
  // point is transformed before its side of each plane is tested. The small tolerance keeps points
  // exactly on an edge.
  const auto kept = [&](float x, float y) {
    const math::vector3 p = math::vec3_transform_coord({x, y, 0.0f}, world);
    for (const math::plane& q : planes) {
      if (q.a * p.x + q.b * p.y + q.c * p.z + q.d < -1e-5f) return false;
    }
    return true;
  };
  EXPECT_TRUE(kept(0.0f, 0.0f));
  EXPECT_TRUE(kept(-0.49f, 0.39f));
  EXPECT_TRUE(kept(0.5f, -0.2f));  // edges are kept
  // Each of these four points lies 0.01 outside a different side, so each plane is shown to cut.
  EXPECT_FALSE(kept(-0.51f, 0.0f));
  EXPECT_FALSE(kept(0.51f, 0.0f));
  EXPECT_FALSE(kept(0.0f, -0.21f));
  EXPECT_FALSE(kept(0.0f, 0.41f));
}

TEST(GraphicsPrimitives, TrianglesPointTheirWayAndTheOtherWaySwapped) {
  graphics g;
  using builder = overlay_draw (graphics::*)(float, float, float, float, std::uint32_t, bool);
  struct row {
    const char* name;
    builder build;
    // The apex is not at the same place in every builder's vertex order: the left triangle has it
    // last.
    int apex;  // index of the apex vertex
    xy way;    // the direction from the base's middle to the apex
  };
  const row rows[] = {{"down", &graphics::fill_triangle_down, 1, {0, -1}},
                      {"up", &graphics::fill_triangle_up, 1, {0, 1}},
                      {"left", &graphics::fill_triangle_left, 2, {-1, 0}},
                      {"right", &graphics::fill_triangle_right, 1, {1, 0}}};
  for (const row& r : rows) {
    for (const float sign : {1.0f, -1.0f}) {
      // GUI order (lower left first), then the corners swapped.
      const float x1 = -0.5f * sign, y1 = -0.25f * sign, x2 = 0.5f * sign, y2 = 0.25f * sign;
      const overlay_draw d = (g.*r.build)(x1, y1, x2, y2, 0xFF00FF00, false);
      ASSERT_EQ(d.vertex_count, 3);
      EXPECT_EQ(d.kind, primitive_kind::triangle_list);
      // The middle of the base is the average of the two vertices that are not the apex.
      xy base{0, 0};
      for (int i = 0; i < 3; ++i) {
        if (i == r.apex) continue;
        base.x += g.scratch[i].x / 2.0f;
        base.y += g.scratch[i].y / 2.0f;
      }
      const float dx = g.scratch[r.apex].x - base.x;
      const float dy = g.scratch[r.apex].y - base.y;
      // The dot product is positive when the apex lies in the expected direction. Swapped corners
      // turn the triangle round, and the factor sign turns the expectation with it.
      EXPECT_GT((dx * r.way.x + dy * r.way.y) * sign, 0.0f) << r.name << " " << sign;
    }
  }
  // The inset keeps the triangle inside a smaller box.
  g.fill_triangle_down(0, 0, 1, 1, 0, true);
  // In a unit box the inset leaves 0.25 at the left of the base and 0.35 above and below the
  // triangle.
  expect_at(g.scratch[0], {0.25f, 0.65f}, "inset base");
  expect_at(g.scratch[1], {0.5f, 0.35f}, "inset apex");
}

TEST(GraphicsPrimitives, RectanglesBevelsAndTabs) {
  graphics g;
  overlay_draw d = g.draw_rect(-1, -0.5f, 1, 0.5f, 7);
  EXPECT_EQ(d.kind, primitive_kind::line_strip);
  // Four lines in a strip need five vertices, the fifth repeating the first.
  EXPECT_EQ(d.primitive_count, 4);
  expect_at(g.scratch[2], {1, 0.5f}, "opposite corner");
  expect_at(g.scratch[4], {-1, -0.5f}, "closed");

  d = g.fill_gradient_rect(0, 0, 1, 1, 0xFF000001, 0xFF000002);
  EXPECT_EQ(d.primitive_count, 2);
  for (int i = 0; i < 6; ++i) {
    // The first colour belongs to the bottom edge and the second to the top.
    EXPECT_EQ(g.scratch[i].colour, g.scratch[i].y == 0.0f ? 0xFF000001u : 0xFF000002u) << i;
  }

  // Pressed swaps the two colours on the same four lines.
  g.draw_bevel(0, 0, 1, 1, false, 0xA, 0xB);
  // A copy is needed because the next draw overwrites scratch.
  const auto plain = g.scratch;
  d = g.draw_bevel(0, 0, 1, 1, true, 0xA, 0xB);
  EXPECT_EQ(d.primitive_count, 4);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(g.scratch[i].x, plain[i].x);
    EXPECT_EQ(g.scratch[i].y, plain[i].y);
    EXPECT_EQ(g.scratch[i].colour, plain[i].colour == 0xAu ? 0xBu : 0xAu);
  }
  EXPECT_EQ(plain[0].colour, 0xAu);  // colour_a lights the bottom and right edges
  EXPECT_EQ(plain[7].colour, 0xBu);

  const overlay_draw_pair tab = g.draw_tab(0, 0, 1, 0.1f, 1, 2, 3);
  EXPECT_EQ(tab.first.primitive_count, 2);
  // Both draws of the pair share scratch: the outline starts right after the fill's vertices, so
  // its first vertex is number 6.
  EXPECT_EQ(tab.second.first, tab.first.vertex_count);
  EXPECT_EQ(tab.second.kind, primitive_kind::line_strip);
  expect_at(g.scratch[6], {1.03f, 0.1f}, "the top line reaches beyond the right side");
  expect_at(g.scratch[7], {-0.03f, 0.1f}, "and beyond the left side");
}

TEST(GraphicsPrimitives, TexturedQuadsShowTheImageUpright) {
  // v runs from 1 at the bottom to 0 at the top, because image rows count downwards while overlay
  // y grows upwards.
  const auto q = graphics::textured_quad(-1, -1, 1, 1, 0, 1, 1, 0, 0xFFFFFFFF);
  EXPECT_EQ(q[0].v, 1.0f);  // lower left shows the image's bottom
  EXPECT_EQ(q[2].u, 1.0f);
  EXPECT_EQ(q[2].v, 0.0f);
  EXPECT_EQ(q[5].x, q[0].x);
  const auto r = graphics::rotated_texture_quad(0, 0, 1, 0, 0);
  // With no turn the first corner lies at 45 degrees. Its y is stretched by 4 / 3, from 0.707 to
  // 0.943, so that the quad looks square on a 4:3 screen.
  EXPECT_NEAR(r[0].x, std::cos(pi / 4), 1e-6f);
  EXPECT_NEAR(r[0].y, std::sin(pi / 4) * 4.0f / 3.0f, 1e-6f);
  EXPECT_EQ(r[0].u, 1.0f);
  EXPECT_EQ(r[0].v, 0.0f);
}

TEST(GraphicsSymbols, ArrowsPointerAndHull) {
  graphics g;
  g.draw_arrow(0, 0, 1, 0, 0);
  // Half the length, 0.5, times the 4 / 3 stretch of y. Turned to the left, the same tip lies at
  // -0.5, since x is not stretched.
  expect_at(g.scratch[0], {0, 2.0f / 3.0f}, "angle 0 points up");
  expect_at(g.scratch[5], {0, -2.0f / 3.0f}, "tail");
  g.draw_arrow(0, 0, 1, pi / 2, 0);
  expect_at(g.scratch[0], {-0.5f, 0}, "pi/2 points left");

  const overlay_draw p = g.draw_pointer(0, 0, 0.1f, 0.25f, 0, 0);
  EXPECT_EQ(p.vertex_count, 6);
  expect_at(g.scratch[0], {0, 0.1f * 0.25f * 4.0f / 3.0f}, "pointer tip");
  expect_at(g.scratch[2], {0, 0}, "pointer centre");

  g.fill_hull(0, 0, 0.1f, 0.2f, pi / 2, 0);
  expect_at(g.scratch[0], {-0.2f, 0}, "a bow turned a quarter counter-clockwise");
  // Unturned, the station is 0.075 to the right and 0.15 ahead. A quarter turn maps (x, y) to (-y,
  // x), giving (-0.15, 0.075), and only then is y stretched by 4 / 3; stretching before the turn
  // would distort the hull.
  expect_at(g.scratch[2], {-0.15f, 0.075f * 4.0f / 3.0f}, "starboard station");
  expect_at(g.scratch[3], {-0.15f, -0.075f * 4.0f / 3.0f}, "port station");
}

TEST(GraphicsSymbols, CirclesKeepTheirVertexLimits) {
  graphics g;
  overlay_draw d = g.draw_circle(0.5f, 0.5f, 0.2f, 0, 4, 0, 0.75f);
  EXPECT_EQ(d.vertex_count, 8);
  EXPECT_EQ(d.primitive_count, 7);
  // The factor 0.75 narrows x only: the radius 0.2 reaches 0.15 sideways and 0.2 up and down. Each
  // segment stores both of its ends, so inner points appear twice.
  const xy diamond[] = {{0.65f, 0.5f}, {0.5f, 0.7f}, {0.35f, 0.5f}, {0.5f, 0.3f}, {0.65f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    expect_at(g.scratch[2 * k], diamond[k], "segment start");
    expect_at(g.scratch[2 * k + 1], diamond[k + 1], "segment end");
  }
  struct row {
    const char* name;
    overlay_draw d;
    int vertices;
  };
  // No shape may pass 256 vertices. Circles use two per segment (128 * 2), filled circles three
  // (85 * 3 = 255), and rings two per step plus a closing pair ((127 + 1) * 2). A fraction counts
  // as a whole segment, so 4.5 gives 5 segments and 10 vertices.
  const row rows[] = {
      {"circle at its limit", g.draw_circle(0, 0, 1, 0, 128, 0, 1), 256},
      {"circle beyond it", g.draw_circle(0, 0, 1, 0, 500, 0, 1), 256},
      {"fractional circle", g.draw_circle(0, 0, 1, 0, 4.5f, 0, 1), 10},
      {"filled circle", g.fill_circle(0, 0, 1, 0, 85, 0, 1), 255},
      {"filled beyond", g.fill_circle(0, 0, 1, 0, 100, 0, 1), 255},
      {"ring", g.fill_ring(0, 0, 0.5f, 1, 0, 127, 0), 256},
      {"ring beyond", g.fill_ring(0, 0, 0.5f, 1, 0, 300, 0), 256},
      {"no segments", g.draw_circle(0, 0, 1, 0, 0, 0, 1), 0},
  };
  // All these draws wrote to the same scratch, so only their returned counts can be compared here.
  for (const row& r : rows) EXPECT_EQ(r.d.vertex_count, r.vertices) << r.name;
  // A count beyond the limit still closes the circle, with the limit's segments.
  g.draw_circle(0, 0, 1, 0, 500, 0, 1);
  expect_at(g.scratch[255], {g.scratch[0].x, g.scratch[0].y}, "closed at the limit");
  d = g.fill_ring(0, 0, 0.5f, 1, 0, 4, 0);
  // Four steps and the closing pair make ten vertices, and a strip of ten has eight triangles.
  EXPECT_EQ(d.primitive_count, 8);
  expect_at(g.scratch[0], {0.375f, 0}, "inner, x times 0.75");
  expect_at(g.scratch[3], {0, 1}, "outer");
  expect_at(g.scratch[9], {0.75f, 0}, "closes on the first pair");
}

TEST(GraphicsSymbols, DialDrawsTwentyFourDistinctTicks) {
  graphics g;
  const overlay_draw d = g.draw_dial(0, 0, 1, 0);
  // Each tick is a line of two vertices, and the cross takes two more lines.
  const int ticks = d.vertex_count / 2 - 2;  // less the centre cross
  EXPECT_EQ(ticks, 25);
  std::set<std::pair<int, int>> distinct;
  for (int t = 0; t < ticks; ++t) {
    // Rounding to thousandths merges the last tick with the first in spite of small trigonometric
    // errors, while ticks 15 degrees apart stay distinct.
    distinct.insert(
        {std::lround(g.scratch[2 * t].x * 1000), std::lround(g.scratch[2 * t].y * 1000)});
  }
  EXPECT_EQ(distinct.size(), 24u);
  expect_at(g.scratch[2 * (ticks - 1)], {g.scratch[0].x, g.scratch[0].y}, "last tick on the first");
  expect_at(g.scratch[1], {0.8f, 0}, "ticks reach in to 0.8 r");
}

TEST(GraphicsSymbols, HeadingTapeLabelsAroundTheHeading) {
  graphics g;
  const float w = 1.0f;
  const float s = w / 2;
  const heading_tape north = g.draw_heading_tape(0, 0, 0xFF00FF00, w, true, 0.0f);
  ASSERT_EQ(north.label_count, 3);
  // The label left of north wraps to 350 instead of showing -10.
  const int expected[3] = {350, 0, 10};
  for (int i = 0; i < 3; ++i) {
    const auto& l = north.labels[i];
    EXPECT_EQ(l.degrees, expected[i]);
    // Labels stand 0.16 of the half width apart: -0.08, 0 and 0.08 for a width of 1.
    EXPECT_NEAR((l.x1 + l.x2) / 2, (static_cast<float>(i) - 1) * 0.16f * s, 1e-5f);
    EXPECT_NEAR(l.y1, -0.2f * s, 1e-6f);
  }
  EXPECT_TRUE(north.bold);
  EXPECT_EQ(north.lines.kind, primitive_kind::line_list);
  // Three major ticks, the minor ticks between and over them, the centre mark last.
  EXPECT_EQ(north.lines.vertex_count % 2, 0);
  const int last = north.lines.vertex_count - 1;
  expect_at(g.scratch[last], {0, -0.2f * s + 0.18f * s}, "centre mark");
  for (int i = 0; i < north.lines.vertex_count; ++i) {
    EXPECT_LE(std::abs(g.scratch[i].x), 0.2f * s + 1e-6f);
  }

  // The heading is in radians and the labels in degrees, so pi / 2 puts 90 in the middle and 80
  // first.
  const heading_tape east = g.draw_heading_tape(0, 0, 0, w, false, pi / 2);
  EXPECT_EQ(east.labels[0].degrees, 80);
  EXPECT_EQ(g.draw_heading_tape(0, 0, 0, 0.0f, false, 0).label_count, 0);
}

TEST(GraphicsSymbols, ThreeDimensionalMarkers) {
  graphics g;
  const overlay_draw_pair box = g.draw_box_3d({0, 10, 0}, {2, 12, 4}, 30.0f);
  // One strip of 19 lines covers the box's twelve edges, going over some of them again.
  EXPECT_EQ(box.first.vertex_count, 20);
  EXPECT_EQ(box.first.primitive_count, 19);
  EXPECT_EQ(g.scratch[7].x, 2.0f);
  EXPECT_EQ(g.scratch[7].y, 12.0f);
  EXPECT_EQ(g.scratch[7].z, 4.0f);
  EXPECT_EQ(g.scratch[7].colour, 0xFFFFFF00u);
  ASSERT_EQ(box.second.first, 20);
  // The second draw is a vertical line through the box's centre, starting at its middle height (10
  // + 12) / 2 = 11.
  EXPECT_EQ(g.scratch[20].y, 11.0f);
  EXPECT_EQ(g.scratch[21].y, -30.0f);  // down to sea level in the box's own frame
  EXPECT_EQ(g.scratch[21].x, 1.0f);
}

TEST(GraphicsPixels, ConvertOverlayUnitsToTheHudPixels) {
  struct row {
    float v;
    int x, y, dx, dy;
  };
  // Positions map x to (v + 1) * 320 and y to (1 - v) * 240, then drop the fraction: 0.0016 gives
  // 320.51 and 239.62, so 320 and 239. Distances use 240 pixels per unit on both axes, with the
  // sign turned for y.
  for (const row r : {row{-1, 0, 480, -240, 240}, row{1, 640, 0, 240, -240},
                      row{0.0016f, 320, 239, 0, 0}, row{-0.0016f, 319, 240, 0, 0}}) {
    EXPECT_EQ(graphics::pixel_x(r.v), r.x) << r.v;
    EXPECT_EQ(graphics::pixel_y(r.v), r.y) << r.v;
    EXPECT_EQ(graphics::pixel_dx(r.v), r.dx) << r.v;
    EXPECT_EQ(graphics::pixel_dy(r.v), r.dy) << r.v;
  }
}

TEST(GraphicsPixels, OutlinesDrawWithTheContextsPen) {
  std::optional<platform::gdi::context> dc = platform::gdi::context::create(640, 480);
  ASSERT_TRUE(dc);
  dc->fill_rect({0, 0, 640, 480}, {{255, 255, 255}});
  dc->select(platform::gdi::pen{platform::gdi::pen_style::solid, 1, {0, 0, 0}});
  graphics::gdi_draw_rect(-0.5f, -0.5f, 0.5f, 0.5f, *dc);
  EXPECT_EQ(dc->pixel(160, 360), 0xFF000000u);  // lower left corner
  EXPECT_EQ(dc->pixel(480, 120), 0xFF000000u);  // upper right
  EXPECT_EQ(dc->pixel(320, 120), 0xFF000000u);  // top edge
  // This has to be checked before the arrowhead is drawn, because its tip falls on this very
  // pixel.
  EXPECT_EQ(dc->pixel(320, 240), 0xFFFFFFFFu);  // inside stays white
  graphics::gdi_draw_arrowhead(0, 0, 0.1f, 0, *dc);
  // An upward arrowhead: its base 0.1288 units below the tip, nothing above the tip.
  EXPECT_EQ(dc->pixel(320, 270), 0xFF000000u);
  EXPECT_EQ(dc->pixel(320, 235), 0xFFFFFFFFu);
}

}  // namespace
