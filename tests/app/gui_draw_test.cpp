// GUI drawing read back from a headless software device: a window, a button, a list and a
// slider appear where their rects say, in their colours, and fading follows the frame time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "support/headless_device.h"
#include "platform/gfx/resources.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace os = platform::os;

namespace {

constexpr int width = 320, height = 240;
constexpr gfx::argb face_blue = 0xFF2040C0u;

// Every face texture is a plain blue square.
gfx::texture* blue_face(int, bool) {
  gfx::texture* t = nullptr;
  if (app.device->create_texture(8, 8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &t) !=
      os::s_ok)
    return nullptr;
  gfx::locked_rect lr;
  if (t->lock_rect(0, lr, nullptr, 0) == os::s_ok) {
    // The pitch counts bytes and a texel takes four, so pitch / 4 steps a whole row even where the
    // device pads rows beyond 8 texels.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        static_cast<gfx::argb*>(lr.bits)[y * lr.pitch / 4 + x] = face_blue;
    t->unlock_rect(0);
  }
  // The caller gets the reference made by create_texture and must release it. If the lock failed,
  // the texture is returned all the same, with its texels unwritten.
  return t;
}

// Builds the dialog under test on gui_create and ignores other events. The button is the last rect
// added to the dialog itself, so the dialog's rect_count is its one-based index, which the press
// test relies on. Rects added here later would shift that.
void dialog_handler(gui_window* w, int event) {
  if (event != gui_create) return;
  w->create(-0.4f, -0.4f, 0.4f, 0.4f, window_framed);
  gui_rect* button = w->add_rect();
  button->create(-0.35f, 0.1f, -0.05f, 0.25f, rect_button);
  button->filled = true;  // a plain fill in place of its face, to read its colour
  // The button holds a reference to each of its two faces. Both are given back before the pointers
  // are cleared, or the textures would leak.
  button->texture->release();
  button->texture = nullptr;
  button->pressed_texture->release();
  button->pressed_texture = nullptr;
  gui_window* list = w->add_window();
  list->create(0.0f, -0.3f, 0.35f, 0.25f, window_list_box);
  list->list_add("one");
  gui_window* slider = w->add_window();
  slider->create(-0.35f, -0.3f, -0.05f, -0.2f, window_h_slider);
  slider->set_slider_value(255.0f);
  // The slots are how the tests find the slider again without searching the children.
  w->handler_slots[0] = list;
  w->handler_slots[1] = slider;
}

class GuiDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device comes first because the font sizes are taken from its caps and the atlases are
    // uploaded to it. A failed assertion leaves SetUp at once, so nothing below runs without a
    // device.
    window_ = test_support::open_headless_device(width, height, "gui draw test");
    ASSERT_NE(window_, nullptr);
    graphics_record.restore(static_cast<std::uint32_t>(app.device->get_caps().max_texture_width));
    ASSERT_TRUE(graphics_record.upload_fonts(*app.device));
    // This must be set before open_dialog, because the rects fetch their faces while the dialog is
    // being built.
    gui_texture_source = blue_face;

    user_interface.clear();
    user_interface.hooks = {};
    user_interface.visible = true;
    user_interface.kind = window_root;
    user_interface.set_screen();
    user_interface.rects[0]->visible = false;  // the root's body would cover the whole view
    user_interface.open_dialog(dialog_handler);
    dialog = user_interface.last_child();
    // Full alpha with no fade makes the first frame opaque, so tests can compare colours without
    // advancing the frame time.
    dialog->alpha = 255.0f;
    dialog->fade_in = false;
  }

  // Windows and font textures hold resources made on the device, so they are dropped before the
  // device is reset, and the OS windows go last.
  void TearDown() override {
    user_interface.clear();
    gui_texture_source = nullptr;
    graphics_record.release_font_textures();
    app.device.reset();
    os::shutdown_windows();
  }

  // Clears to opaque black at the far depth and then draws the tree, so a pixel that no window
  // covers reads 0x000000.
  void frame() {
    ASSERT_EQ(
        app.device->clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0),
        os::s_ok);
    user_interface.render();
  }

  // The pixel under a point in root units (the view spans -0.5..0.5 units at 320 x 240).
  gfx::argb at(float x, float y) {
    // At x = -0.2 this gives 0.6 * 320 / 2 = 96. Rows count downwards while y points up, so y =
    // -0.05 gives 1.1 * 240 / 2 = 132.
    const int px = static_cast<int>((x * 2.0f + 1.0f) * width / 2.0f);
    const int py = static_cast<int>((1.0f - y * 2.0f) * height / 2.0f);
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> pixels;
    // Reads a rectangle of one pixel. EXPECT is used because a fatal assertion cannot leave a
    // function that returns a value; a failed read yields 0 below.
    EXPECT_EQ(app.device->read_pixels(bb, {px, py, px + 1, py + 1}, pixels), os::s_ok);
    bb->release();
    return pixels.empty() ? 0 : pixels[0] & 0xFFFFFFu;
  }

  // Compares channel by channel with a tolerance of 8, so rounding in the blend passes while a
  // shift in a single channel fails: red 0x28 matches 0x20, red 0x29 does not.
  static void expect_near(gfx::argb got, gfx::argb want, const char* what) {
    for (int shift : {16, 8, 0}) {
      const int g = static_cast<int>((got >> shift) & 255),
                w = static_cast<int>((want >> shift) & 255);
      EXPECT_NEAR(g, w, 8) << what << std::hex << " got " << got << " want " << want;
    }
  }

  os::window* window_ = nullptr;
  gui_window* dialog = nullptr;
};

TEST_F(GuiDraw, WindowButtonListAndSliderAreDrawnWhereTheirRectsSay) {
  frame();
  expect_near(at(-0.2f, -0.05f), face_blue & 0xFFFFFFu, "the body's face");
  expect_near(at(0.45f, -0.45f), 0x000000u, "outside the window");
  expect_near(at(-0.2f, 0.18f), 0xFFFFFFu, "the button in its base fill");
  expect_near(at(0.15f, -0.2f), 0xFFFFFFu, "the list area");
  auto* slider = static_cast<gui_window*>(dialog->handler_slots[1]);
  const gui_rect* thumb = slider->rects[2];
  // Dragging leaves the thumb's rect alone and changes its offset, so the drawn centre is the
  // middle of the rect plus offset_x.
  const float thumb_x = (thumb->x1 + thumb->x2) * 0.5f + thumb->offset_x;
  expect_near(at(thumb_x, -0.24f), 0xD6D3CEu, "the thumb at the end of its travel");
  // The track's fill (245, 245, 245) at alpha 225 over the blue face.
  auto blend = [](int over, int under) { return (over * 225 + under * 30) / 255; };
  // Red is (245 * 225 + 32 * 30) / 255 = 219, green 223 and blue 238, which makes 0xDBDFEE.
  const gfx::argb track =
      static_cast<gfx::argb>(blend(245, 0x20) << 16 | blend(245, 0x40) << 8 | blend(245, 0xC0));
  expect_near(at(-0.33f, -0.24f), track, "the lower track up to the thumb");
}

TEST_F(GuiDraw, PressedButtonTakesItsHighlightAndFadeInStartsTransparent) {
  // clicked_rect counts from one, with 0 for no press. Setting it directly tests the drawing
  // without going through pointer input.
  dialog->clicked_rect = dialog->rect_count;  // the button, pressed
  frame();
  expect_near(at(-0.2f, 0.18f), 0xFFFF7Fu, "scheme 8 highlight fill");
  gui_rect* button = dialog->rect(dialog->rect_count);
  button->set_scheme(7);
  frame();
  expect_near(at(-0.2f, 0.18f), 0xA5FF00u, "scheme 7 highlight fill");

  dialog->alpha = 0.0f;
  dialog->fade_in = true;
  // With no time passed the alpha stays at 0 and the black clear shows through; one second is then
  // enough to reach 255.
  proxie.frame_time = 0.0f;
  frame();
  expect_near(at(-0.2f, -0.05f), 0x000000u, "transparent at first");
  proxie.frame_time = 1.0f;
  frame();
  EXPECT_FLOAT_EQ(dialog->alpha, 255.0f);
  expect_near(at(-0.2f, -0.05f), face_blue & 0xFFFFFFu, "opaque after a second");
}

TEST_F(GuiDraw, ACheckedBoxShowsItsMarkInsideTheBox) {
  gui_rect* check = dialog->add_rect();
  check->create(-0.35f, -0.15f, -0.05f, -0.03f, rect_check);
  // The box spans x2 - 0.07 .. x2 - 0.01 and y1 + 0.02 .. y2 - 0.02; its inside lies two
  // pixels in from the bevel on every side.
  auto inside = [&] {
    std::vector<gfx::argb> pixels;
    // The margins are just over two pixels (0.007 * 320 and 0.009 * 240). Both steps are 0.96 of a
    // pixel, so no row or column is skipped. That makes 16 by 16 samples, and more than 32 of the
    // 256 must change.
    for (float x = -0.12f + 0.007f; x < -0.06f - 0.007f; x += 0.003f)
      for (float y = -0.13f + 0.009f; y < -0.05f - 0.009f; y += 0.004f) pixels.push_back(at(x, y));
    return pixels;
  };
  frame();
  const std::vector<gfx::argb> clear = inside();
  check->state = 1;
  frame();
  const std::vector<gfx::argb> checked = inside();
  ASSERT_EQ(clear.size(), checked.size());
  int marked = 0;
  for (std::size_t i = 0; i < clear.size(); ++i) marked += clear[i] != checked[i] ? 1 : 0;
  EXPECT_GT(marked, static_cast<int>(clear.size()) / 8) << "the mark covers part of the box";
}

TEST_F(GuiDraw, FacesComeFromTheEmbeddedPictures) {
  struct face {
    int id;
    bool keyed;
    std::uint32_t width, height;
  } faces[] = {{239, false, 512, 512}, {241, false, 512, 32}, {227, true, 256, 64},
               {243, true, 256, 64},   {174, true, 128, 128}, {177, true, 64, 64},
               {178, true, 64, 64}};
  for (const face& f : faces) {
    // Calls the resource loader directly, so the fixture's blue squares play no part. Each texture
    // returned is owned by the test and released at the end of the round.
    gfx::texture* t = gui_resource_texture(f.id, f.keyed);
    ASSERT_NE(t, nullptr) << f.id;
    gfx::surface_desc desc;
    ASSERT_EQ(t->get_level_desc(0, desc), os::s_ok);
    EXPECT_EQ(desc.width, f.width) << f.id;
    EXPECT_EQ(desc.height, f.height) << f.id;
    if (f.keyed) {
      EXPECT_EQ(desc.fmt, gfx::format::a1r5g5b5) << f.id;
    }
    t->release();
  }
  EXPECT_EQ(gui_resource_texture(9999, true), nullptr);
}

TEST_F(GuiDraw, ATextBoxScrollsByItsTextsOverflowOnTheDevice) {
  gui_window* box = dialog->add_window();
  box->create(-0.35f, -0.3f, 0.35f, 0.25f, window_text_box);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  box->text_set(text.c_str());
  text_size size;
  ASSERT_TRUE(graphics_record.fonts[0]->measure(box->rects[0]->text, &size));
  // In window units the text is its pixel height over the 240 pixels a unit spans upwards: the
  // thumb's travel moves it by what does not fit the area.
  const gui_rect* area = box->rects[0];
  const gui_rect* thumb = box->rects[6];
  // The assertion after this guards the test itself: if the forty lines fitted the area, there
  // would be no overflow to compare with the thumb's travel.
  const float overflow = static_cast<float>(size.height) / 240.0f - (area->y2 - area->y1) + 0.08f;
  ASSERT_GT(overflow, 0.0f);
  EXPECT_NEAR(thumb->value_scale * thumb->track_length, overflow, 1e-4f);
}

TEST_F(GuiDraw, AFontWithoutItsAtlasDrawsItsGlyphsAsPlainQuads) {
  gui_rect* label = dialog->add_rect();
  label->create(-0.35f, -0.12f, -0.05f, 0.0f, rect_label);  // white text on dark blue
  label->set_text("MMMM");
  // Counts samples of exactly full white, so glyph edges blended with the blue behind them are
  // left out.
  auto white_in_label = [&] {
    int n = 0;
    for (float x = -0.33f; x < -0.07f; x += 0.004f)
      for (float y = -0.1f; y < -0.02f; y += 0.004f) n += at(x, y) == 0xFFFFFFu ? 1 : 0;
    return n;
  };
  frame();
  const int glyphs = white_in_label();
  EXPECT_GT(glyphs, 0);
  // Without the atlas nothing cuts the letter shapes out of the quads, so more samples turn white.
  // TearDown releases the font textures a second time, so the call has to bear repeating.
  graphics_record.release_font_textures();
  frame();
  EXPECT_GT(white_in_label(), glyphs) << "the quads' whole area";
}

}  // namespace
