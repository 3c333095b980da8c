// The pointer on a cockpit panel: a press picks an embedded window before the first instrument
// in list order that the ray meets, a move turns a radio card's knob by its kind and shows its
// heading or course, and the release forgets the pick and completes the window's click.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/gui.h"
#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "support/panel_fixture.h"
#include "support/temp_folder.h"

namespace {

class panel_pointer : public ::testing::Test {
 protected:
  // A camera at the origin looking along +z: the centre pixel (320, 240) casts the ray along z.
  void SetUp() override {
    saved_frame_time_ = proxie.frame_time;
    proxie.frame_time = 0.1f;
    test_support::write_dial(folder_);
    create_frame(nullptr, &cockpit_, "cockpit");
    test_support::make_panel_root(panel_, cockpit_);
    eye_.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    eye_.update_world();
    eye_.derive_rotations();
    eye_.build_projections(1000.0f);
    eye_.publish();
  }
  void TearDown() override {
    proxie.current_camera = {};
    proxie.frame_time = saved_frame_time_;
    owned_panel_.reset();  // its root frame hangs under the cockpit frame
    release_frame(&cockpit_);
  }
  test_support::temp_folder folder_;
  frame* cockpit_ = nullptr;
  std::unique_ptr<panel> owned_panel_ = std::make_unique<panel>();
  panel& panel_ = *owned_panel_;
  camera eye_;

 private:
  float saved_frame_time_ = 0.0f;
};

TEST_F(panel_pointer, APressPicksTheFirstInstrumentInListOrderThatTheRayMeets) {
  test_support::mount_instrument(panel_, kind_code::vor, 0.0f, 0.0f, 3.0f);
  test_support::mount_instrument(panel_, kind_code::adf, 0.0f, 0.0f, 1.0f);  // nearer
  test_support::mount_instrument(panel_, 36, 5.0f, 0.0f, 2.0f);              // beside the ray
  EXPECT_TRUE(panel_.pick(320, 240));
  EXPECT_EQ(panel_.picked_instrument, 1);
  EXPECT_EQ(panel_.picked_kind, kind_code::vor);
  // A press on nothing lets go of what was held.
  EXPECT_FALSE(panel_.pick(0, 0));
  EXPECT_EQ(panel_.picked_instrument, 0);
  EXPECT_EQ(panel_.picked_kind, 0);
}

int window_clicks = 0;
void count_clicks(gui_window*, int event) {
  window_clicks += event == gui_click;
}

TEST_F(panel_pointer, AnEmbeddedWindowTakesThePressBeforeTheInstruments) {
  test_support::mount_instrument(panel_, 202, 5.0f, 0.0f, 2.0f);             // the window's, aside
  test_support::mount_instrument(panel_, kind_code::vor, 0.0f, 0.0f, 3.0f);  // on the ray
  // A list window in the plane z = 0 with its first item's point (-0.3, y) moved onto the ray.
  auto* list = new gui_window;
  list->create(-0.5f, -0.5f, 0.5f, 0.5f, window_list_box);
  list->list_add("first");
  const gui_rect* item = list->rects[5];
  list->set_position(0.3f, -0.5f * (item->y1 + item->y2));
  list->set_handler(count_clicks);
  panel_.windows[0] = list;
  panel_.window_instruments[0] = 0;
  panel_.window_count = 1;
  eye_.set_position(0.0f, 0.0f, -2.0f);
  eye_.update_world();
  eye_.publish();

  window_clicks = 0;
  EXPECT_TRUE(panel_.pick(320, 240));
  EXPECT_EQ(panel_.picked_window, 1);
  EXPECT_EQ(panel_.picked_kind, 202);
  EXPECT_EQ(panel_.picked_instrument, 0);
  EXPECT_EQ(list->selected_item, 6);
  panel_.unpick();  // the release completes the click on the pressed item
  EXPECT_EQ(window_clicks, 1);
  EXPECT_EQ(panel_.picked_window, 0);
}

TEST_F(panel_pointer, AKnobTurnsItsCardByKindAndShowsIt) {
  // dx = +-1 at a 0.1 s frame turns by pi / 10, 18 degrees.
  const struct knob_case {
    std::int32_t kind;
    float beta;
    float offset;
    float dx;
    float turned;
    const char* text;
  } cases[] = {
      {kind_code::adf, 0.0f, 0.0f, -1.0f, 0.1f * 3.14159265f, "Heading 018~"},
      {kind_code::vor, 0.0f, 0.0f, 1.0f, -0.1f * 3.14159265f, "OBS 342~"},
      {kind_code::ils, 0.0f, 0.0f, 1.0f, -0.1f * 3.14159265f, "OBS 342~"},
      {kind_code::hsi, 0.0f, 0.0f, 1.0f, 0.1f * 3.14159265f, "OBS 018~"},
      {kind_code::nsd, 0.0f, 0.0f, 1.0f, 0.1f * 3.14159265f, "OBS 018~"},
      // The gyro shows the panel's yaw with the card: 0.5 rad + 18 degrees.
      {kind_code::gyro, 0.5f, 0.0f, -1.0f, 0.1f * 3.14159265f, "Heading 046~"},
      {kind_code::rmi, 0.5f, 0.0f, -1.0f, 0.1f * 3.14159265f, "Heading 046~"},
      // Past pi the card wraps once: 3 rad + 18 degrees is -170 degrees, shown as 190.
      {kind_code::adf, 0.0f, 3.0f, -1.0f, 3.0f + 0.1f * 3.14159265f - 2.0f * 3.14159265f,
       "Heading 190~"},
      {36, 0.0f, 0.5f, 1.0f, 0.5f, ""},  // not a radio card: nothing turns
  };
  for (const knob_case& c : cases) {
    SCOPED_TRACE(c.kind);
    panel fresh;
    test_support::make_panel_root(fresh, cockpit_);
    panel_instrument* knob = test_support::mount_instrument(fresh, c.kind, 0.0f, 0.0f, 1.0f);
    fresh.beta = c.beta;
    knob->offset = c.offset;
    ASSERT_TRUE(fresh.pick(320, 240));
    std::snprintf(fresh.hover_text, sizeof fresh.hover_text, "old");
    fresh.move(320, 240, c.dx, 0.0f);
    EXPECT_NEAR(knob->offset, c.turned, 1e-5f);
    EXPECT_STREQ(fresh.hover_text, c.text);
  }
}

TEST_F(panel_pointer, TheReleaseForgetsThePickAndItsText) {
  panel_instrument* knob = test_support::mount_instrument(panel_, kind_code::adf, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(panel_.pick(320, 240));
  panel_.move(320, 240, 1.0f, 0.0f);
  ASSERT_STRNE(panel_.hover_text, "");
  panel_.unpick();
  EXPECT_EQ(panel_.picked_instrument, 0);
  EXPECT_EQ(panel_.picked_kind, 0);
  EXPECT_STREQ(panel_.hover_text, "");
  const float held = knob->offset;
  panel_.move(320, 240, 1.0f, 0.0f);  // nothing picked: the card stays
  EXPECT_FLOAT_EQ(knob->offset, held);
}

TEST_F(panel_pointer, TheTooltipShowsTheHoverTextElseWhatIsHeldInCapitals) {
  test_support::mount_instrument(panel_, kind_code::hsi, 0.0f, 0.0f, 1.0f);
  test_support::mount_instrument(panel_, kind_code::vor, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < panel_.instrument_count; ++i) panel_.assign_role(i);
  char text[64];
  EXPECT_FALSE(panel_.tooltip(text, sizeof text));
  ASSERT_TRUE(panel_.pick(320, 240));
  ASSERT_TRUE(panel_.tooltip(text, sizeof text));
  EXPECT_STREQ(text, "KIND27 - N1");  // the HSI, in front, holds NAV 1
  panel_.move(320, 240, 1.0f, 0.0f);
  ASSERT_TRUE(panel_.tooltip(text, sizeof text));
  EXPECT_STREQ(text, "OBS 018~");
  char tiny[3];
  ASSERT_TRUE(panel_.tooltip(tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "OB");
}

TEST_F(panel_pointer, ClearingDuringAPressLeavesNothingHeld) {
  test_support::mount_instrument(panel_, kind_code::adf, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(panel_.pick(320, 240));
  panel_.move(320, 240, 1.0f, 0.0f);
  panel_.clear();
  EXPECT_EQ(panel_.picked_instrument, 0);
  EXPECT_STREQ(panel_.hover_text, "");
  // The rest of the press finds nothing to turn, show or release.
  panel_.move(320, 240, 1.0f, 0.0f);
  char text[64];
  EXPECT_FALSE(panel_.tooltip(text, sizeof text));
  panel_.unpick();
}

TEST_F(panel_pointer, RemovingTheHeldInstrumentLetsGoOfIt) {
  test_support::mount_instrument(panel_, kind_code::adf, 0.0f, 0.0f, 1.0f);
  test_support::mount_instrument(panel_, kind_code::vor, 0.0f, 0.0f, 3.0f);
  ASSERT_TRUE(panel_.pick(320, 240));
  panel_.remove_instrument(0);
  EXPECT_EQ(panel_.picked_instrument, 0);
  EXPECT_EQ(panel_.picked_kind, 0);
  const float held = panel_.instruments[0]->offset;
  panel_.move(320, 240, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(panel_.instruments[0]->offset, held);
}

}  // namespace
