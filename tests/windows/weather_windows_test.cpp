// The weather windows in the program running in a copy of the default world: "Weather and
// Time" and "Forecast Weather and Time" with their shared rows, "Date and Time" with its
// calendar and the clock, and "Advanced Weather"; what they send to the other players.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "net/session_messages.h"
#include "platform/os/keys.h"
#include "platform/os/time.h"
#include "platform/os/settings.h"
#include "program_view.h"
#include "scene/scene_proxie.h"
#include "support/loopback_http.h"
#include "windows/weather_windows.h"

namespace {

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

// A session that keeps what the windows ask it to send.
struct recording_session : session_port {
  // Kept in the order of sending, so comparing with a one-element vector checks the count as well
  // as the message.
  std::vector<std::pair<int, int>> sent;  // kind, destination
  bool is_active() const override { return true; }
  // Vehicle states are dropped, so that frames run by a test add nothing to the weather messages
  // it counts.
  void send_vehicle_state(std::int32_t, const std::uint8_t*) override {}
  void send_scene_message(int kind, int destination, int) override {
    sent.emplace_back(kind, destination);
  }
};
const std::pair<int, int> weather_to_all{net_message_kind::weather, all_players};

class WeatherWindows : public ::testing::Test {
 protected:
  // Brings the program into the scene before the session is attached. Whatever is sent while the
  // scene is being set up is thus not recorded, and a test starts with an empty list.
  void SetUp() override {
    ASSERT_TRUE(view.started());
    view.frames(2);
    view.click(user_interface.rect(5));  // the last position: the scene over the world
    view.settle();
    proxie.session = &session;
  }
  void TearDown() override {
    // The session is declared after the view and so is destroyed before it. Without this line the
    // scene would hold a dangling pointer while the program is taken down.
    proxie.session = nullptr;
    // The fixed clocks are locals of the tests, so the clock is let go before the next test
    // begins.
    platform::os::use_local_time(nullptr);
  }

  // Command 10 opens "Weather and Time", 11 "Date and Time", 12 "Advanced Weather" and 13 the
  // forecast. The handler passed along must belong to the command, as it is what the window is
  // found by.
  gui_window* open(int command, gui_handler h) {
    graphics_record.pending_command = command;
    view.settle();
    return shown(h);
  }
  // The slider moved to v as the toolkit reports it: the window's active child, event 12.
  static void move(gui_window* w, gui_handler h, gui_window* slider, float v) {
    // The value has to be in place before the handler is called, since the handler reads the
    // slider of the active child. Calling it directly runs no frame, so what a test sees
    // afterwards comes from this one event.
    slider->set_slider_value(v);
    w->select_child(slider);
    h(w, gui_child_dragged);
  }
  // The value is left as it is: a release follows a move and reports its end, which is the event
  // on which the live weather is sent.
  static void release(gui_window* w, gui_handler h, gui_window* slider) {
    w->select_child(slider);
    h(w, gui_child_committed);
  }
  // The drop-down's item picked as the toolkit reports it: the list's clicked item and the
  // drop-down as the active child, event 11.
  static void pick(gui_window* w, gui_handler h, gui_window* dropdown, int item) {
    gui_window* list = dropdown->last_child();
    // Item k is stored as 6 + k, so the last kind, 8, gives 14. A zero stands for no item chosen.
    list->clicked_rect = item < 0 ? 0 : 6 + item;
    w->select_child(dropdown);
    h(w, gui_child_committed);
  }
  // Both weather windows keep two slots for each row, the slider at 2 * row and its label at 2 *
  // row + 1; row 4 uses slots 8 and 9. The slots are untyped, so these two helpers fit those
  // windows and not the date or advanced ones, whose tests go by children and text.
  static const char* label_text(gui_window* w, int row) {
    return static_cast<gui_rect*>(w->handler_slots[2 * row + 1])->text;
  }
  static gui_window* slider(gui_window* w, int row) {
    return static_cast<gui_window*>(w->handler_slots[2 * row]);
  }
  // Holds for the two windows with weather kinds, where the drop-down is the last child built.
  static gui_window* dropdown(gui_window* w) { return w->children[w->child_count - 1]; }
  static const char* dropdown_text(gui_window* w) { return dropdown(w)->rect(1)->text; }

  program_view view{800, 600};
  recording_session session;
};

// The thirteen rows as both windows lay them out, the forecast's sea level in the volumetric
// clouds' place: the field a slider position sets and the label it shows.
struct row_case {
  int row;
  // The slider's position, on a scale from 0 to 255.
  float v;
  float field;
  const char* label;
  bool forecast_too;  // the forecast shows the same, unquantised
};
// A position is scaled to the field, and the label cuts the number off rather than rounding it.
// Wind speed is 0.1 for each step: 255 gives 25.5 m/s, or 49.57 knots, shown as 49. Visibility is
// 128 + 100 * v, so 255 gives 25628. The wind's label is half a turn from the field, so 0 reads
// 180. High clouds at 110 come to 3.45 eighths, kept as 3, which is 0.375 and reads 37 %.
const row_case row_cases[] = {
    {0, 0.0f, 0.0f, "Wind From 180", true},
    {0, 127.5f, 3.14159f, "Wind From 359", true},  // a hair short of pi
    {0, 255.0f, 6.28317f, "Wind From 179", true},
    {1, 1.0f, 0.1f, "Wind Speed 0 kt", true},
    {1, 255.0f, 25.5f, "Wind Speed 49 kt", true},
    {2, 0.0f, 0.1f, "Wave Height 0.3 ft", true},
    {2, 1.0f, 0.1f, "Wave Height 0.3 ft", true},
    {2, 255.0f, 12.75f, "Wave Height 41.8 ft", true},
    {3, 0.0f, 128.0f, "Low Visibility 128 m", true},
    {3, 255.0f, 25628.0f, "Low Visibility 25628 m", true},
    {4, 127.5f, 0.5f, "Low Clouds 50 %", true},
    {4, 255.0f, 1.0f, "Low Clouds 100 %", true},
    {5, 127.5f, 0.5f, "High Clouds 50 %", true},
    {5, 110.0f, 0.375f, "High Clouds 37 %", false},  // the layer keeps eighths
    {6, 255.0f, 24.0006f, "Time of Day 24:00", true},
    {6, 127.5f, 12.0003f, "Time of Day 12:00", true},
    {7, 255.0f, 6375.0f, "Cloud Base 20915 ft", true},
    {8, 255.0f, 12750.0f, "Cloud Top 41830 ft", true},
    {9, 254.0f, 50.0f, "Volumetric Clouds 50", false},
    {9, 255.0f, 51.0f, "Volumetric Clouds 51", false},
    {10, 1.0f, 25.0f, "Fog Altitude 82 ft", true},
    {11, 0.0f, 25000.0f, "High Visibility 25000", true},
    {11, 255.0f, 152500.0f, "High Visibility 152500", true},
    {12, 255.0f, 2550.0f, "Cloud Thickness 8366 ft", true},
};

// The live field of a row of "Weather and Time".
float live_field(int row) {
  sky& s = proxie.scene_sky();
  // The order is that of the rows on the window and must match row_cases and forecast_index. The
  // values are read again at each call, so a test sees the field as the last event left it.
  const float fields[13] = {proxie.wind_dir,
                            proxie.wind_speed,
                            proxie.scene_sea().wave_height,
                            proxie.fog_air,
                            s.clouds.coverage(),
                            s.cloud_layer.overcast(),
                            proxie.hour,
                            proxie.cloud_base,
                            proxie.cloud_high,
                            static_cast<float>(s.clouds.volumetric),
                            proxie.fog_alt,
                            proxie.fog_max,
                            s.clouds.cloud_size};
  return fields[row];
}
// Maps a row to its place in the forecast. Row 9 is the one that differs in meaning: the sea level
// here, the volumetric clouds in live_field.
constexpr int forecast_index[13] = {weather::wind_beta,   weather::wind_speed, weather::wave_height,
                                    weather::fog_air,     weather::low_clouds, weather::high_clouds,
                                    weather::time_of_day, weather::cloud_base, weather::cloud_high,
                                    weather::tide_alt,    weather::fog_alt,    weather::fog_max,
                                    weather::cloud_size};

// Checks the fixed table first, then that a refresh and a move agree, and last that the forecast
// has the same layout but its own values.
TEST_F(WeatherWindows, RowsSetTheirFieldsShowThemAndKeepTheirThumbsOnARefresh) {
  app.use_forecast = 0;
  gui_window* w = open(10, weather_and_time_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Weather and Time");
  for (const row_case& c : row_cases) {
    move(w, weather_and_time_handler, slider(w, c.row), c.v);
    // The tolerance grows with the value: a thousandth in absolute terms up to 1, and a thousandth
    // of the field above it, so 25628 may be off by about 25.
    EXPECT_NEAR(live_field(c.row), c.field, 1e-3f * std::max(1.0f, c.field)) << c.label;
    EXPECT_STREQ(label_text(w, c.row), c.label);
  }
  // A refresh puts every thumb back where the value stands: where it was left, except where
  // the value is bounded or quantised.
  for (int row = 0; row < 13; ++row) {
    // Both ends, one step in from each, and the middle, where bounds and rounding would show.
    for (float v : {0.0f, 1.0f, 127.5f, 254.0f, 255.0f}) {
      move(w, weather_and_time_handler, slider(w, row), v);
      const std::string was = label_text(w, row);
      weather_and_time_handler(w, gui_reshow);
      float want = v;
      // A step is 0.05 m, so positions 0 and 1 fall below the least wave of 0.1 m and the thumb
      // comes back at 2.
      if (row == 2) want = std::max(2.0f, v);  // at least 0.1 m of waves
      // The coverage is kept in 512ths. Position 1 is 2.008 of them, rounded to 2, and comes back
      // as 0.996.
      if (row == 4) want = std::round(v / 255.0f * 512.0f) / 512.0f * 255.0f;
      // Overcast is kept in eighths after a quarter is added: position 254 is 7.97 eighths, 8.22
      // with the quarter, so it becomes 8 and the thumb returns to 255. Position 1 gives 0.
      if (row == 5) want = std::floor(v / 255.0f * 8.0f + 0.25f) / 8.0f * 255.0f;
      // A whole cloud number stands for five steps: 254 gives 50.8, cut to 50, and the thumb
      // returns to 250.
      if (row == 9) want = std::floor(v * 0.2f) * 5.0f;
      EXPECT_NEAR(slider(w, row)->slider_value(), want, 0.02f) << "row " << row << " at " << v;
      EXPECT_EQ(label_text(w, row), was) << "the refresh shows what the move showed";
    }
  }

  // The forecast's rows share the layout and the scales, and write the forecast only.
  const float wind = proxie.wind_speed;
  gui_window* f = open(13, forecast_weather_handler);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->rects[1]->text, "Forecast Weather and Time");
  for (int row = 0; row < 13; ++row) {
    EXPECT_FLOAT_EQ(slider(f, row)->rects[0]->x1, slider(w, row)->rects[0]->x1);
    EXPECT_FLOAT_EQ(slider(f, row)->rects[0]->y1, slider(w, row)->rects[0]->y1);
  }
  for (const row_case& c : row_cases) {
    // The rows left out are the volumetric clouds, whose place the sea level takes, and the high
    // clouds in eighths, which the forecast keeps as they are.
    if (!c.forecast_too) continue;
    move(f, forecast_weather_handler, slider(f, c.row), c.v);
    EXPECT_NEAR(proxie.forecast_weather[forecast_index[c.row]], c.field,
                1e-3f * std::max(1.0f, c.field))
        << c.label;
    EXPECT_STREQ(label_text(f, c.row), c.label);
  }
  // The live coverage would round this to 2/512; the forecast keeps exactly 1/255.
  move(f, forecast_weather_handler, slider(f, 4), 1.0f);
  EXPECT_FLOAT_EQ(proxie.forecast_weather[weather::low_clouds], 1.0f / 255.0f) << "unquantised";
  move(f, forecast_weather_handler, slider(f, 0), 255.0f);
  EXPECT_NEAR(proxie.forecast_weather[weather::wind_beta], 6.28317f, 1e-4f) << "not wrapped";
  EXPECT_EQ(proxie.wind_speed, wind) << "the live weather stays";
  EXPECT_TRUE(session.sent.empty()) << "moves send nothing";
}

// The bad values are stored before the windows are opened, so it is the build that has to cope
// with them. NaN and infinity read 0, while 1e30 is a finite number and is held at the largest
// 32-bit integer instead.
TEST_F(WeatherWindows, LabelsOfValuesThatAreNotNumbersReadZero) {
  proxie.fog_air = std::numeric_limits<float>::quiet_NaN();
  proxie.cloud_base = std::numeric_limits<float>::infinity();
  proxie.forecast_weather[weather::fog_max] = 1e30f;
  proxie.forecast_weather[weather::time_of_day] = std::numeric_limits<float>::quiet_NaN();
  gui_window* w = open(10, weather_and_time_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(label_text(w, 3), "Low Visibility 0 m");
  EXPECT_STREQ(label_text(w, 7), "Cloud Base 0 ft");
  // The thumb gets a usable place as well, not just the label.
  EXPECT_EQ(slider(w, 3)->slider_value(), 0.0f);
  gui_window* f = open(13, forecast_weather_handler);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(label_text(f, 11), "High Visibility 2147483647");
  EXPECT_STREQ(label_text(f, 6), "Time of Day 00:00");
}

// Picks the nine kinds in the live window and in the forecast. The live window writes the sky and
// sends one message for a pick; the forecast stores a number and its own values and sends nothing.
TEST_F(WeatherWindows, EachKindSetsItsPresetAndTheRefreshShowsIt) {
  gui_window* w = open(10, weather_and_time_handler);
  ASSERT_NE(w, nullptr);
  sky& s = proxie.scene_sky();
  const struct {
    const char* kind;
    float rain, hail, snow, visibility, cover;
    bool storm;
  } kinds[] = {
      {"Clear", 0, 0, 0, 25000, 0, false},    {"Scattered", 0, 0, 0, 20000, 0.2f, false},
      {"Cloudy", 0, 0, 0, 5000, 0.5f, false}, {"Cloudy + Thunders", 0, 0, 0, 5000, 0.5f, true},
      {"Rain", 1, 0, 0, 5000, 0.5f, false},   {"Rain + Thunders", 1, 0, 0, 5000, 0.5f, true},
      {"Hail", 0, 1, 0, 5000, 0.5f, false},   {"Hail + Thunders", 0, 1, 0, 5000, 0.5f, true},
      {"Snow", 0, 0, 1, 5000, 0.5f, false}};
  for (int k = 0; k < 9; ++k) {
    // Storm, rain, overcast and volumetric clouds are set to what most kinds must undo, so a value
    // the preset leaves unwritten shows. The cloud base of 1200 is there to be found again in
    // fog_alt.
    s.storm = true;
    s.drops.set_density(1.0f);
    s.cloud_layer.set_overcast(1.0f);
    s.clouds.set_volumetric(20.0f);
    proxie.cloud_base = 1200.0f;
    session.sent.clear();
    pick(w, weather_and_time_handler, dropdown(w), k);
    const auto& want = kinds[k];
    EXPECT_EQ(s.drops.density(), want.rain) << want.kind;
    EXPECT_EQ(s.hail.density(), want.hail) << want.kind;
    EXPECT_EQ(s.snow.density(), want.snow) << want.kind;
    EXPECT_EQ(s.storm, want.storm) << want.kind;
    EXPECT_EQ(proxie.fog_air, want.visibility) << want.kind;
    // Allows for the rounding to 512ths: 0.2 is 102.4 of them and is kept as 102, or 0.1992.
    EXPECT_NEAR(s.clouds.coverage(), want.cover, 1.0f / 512.0f) << want.kind;
    EXPECT_EQ(s.cloud_layer.overcast(), 0.0f) << want.kind;
    EXPECT_EQ(s.clouds.volumetric, 0) << want.kind;
    EXPECT_EQ(proxie.fog_alt, 1200.0f) << want.kind;
    EXPECT_STREQ(label_text(w, 9), "Volumetric Clouds 0") << want.kind;
    EXPECT_STREQ(label_text(w, 5), "High Clouds 0 %") << want.kind;
    EXPECT_EQ(session.sent, std::vector{weather_to_all}) << want.kind;
    // The refresh has no stored kind to go by. It works back from what the pick wrote, so the nine
    // combinations in the table must stay distinct.
    weather_and_time_handler(w, gui_reshow);
    EXPECT_STREQ(dropdown_text(w), want.kind) << "the refresh reads the weather back";
  }
  // No item chosen changes nothing, and still sends the weather as it stands.
  s.storm = true;
  session.sent.clear();
  pick(w, weather_and_time_handler, dropdown(w), -1);
  EXPECT_TRUE(s.storm);
  // The snow is what the last pass of the loop, kind 8, left behind.
  EXPECT_EQ(s.snow.density(), 1.0f);
  EXPECT_EQ(session.sent, std::vector{weather_to_all});

  // The forecast's kinds set its weather number and send nothing.
  gui_window* f = open(13, forecast_weather_handler);
  ASSERT_NE(f, nullptr);
  session.sent.clear();
  for (int k = 0; k < 9; ++k) {
    proxie.forecast_weather[weather::cloud_base] = 900.0f;
    proxie.forecast_weather[weather::high_clouds] = 0.7f;
    pick(f, forecast_weather_handler, dropdown(f), k);
    // A kind is stored in the middle of its unit, so kind 0 is 0.5 and kind 8 is 8.5, away from
    // the borders where two kinds meet.
    EXPECT_EQ(proxie.forecast_weather[weather::weather_number], k + 0.5f) << kinds[k].kind;
    EXPECT_EQ(proxie.forecast_weather[weather::fog_air], kinds[k].visibility);
    // Compared exactly, unlike the live coverage, because the forecast does not round.
    EXPECT_EQ(proxie.forecast_weather[weather::low_clouds], kinds[k].cover);
    EXPECT_EQ(proxie.forecast_weather[weather::high_clouds], 0.0f);
    EXPECT_EQ(proxie.forecast_weather[weather::fog_alt], 900.0f);
  }
  EXPECT_TRUE(session.sent.empty());
  // A whole number belongs to the kind below it: 8.01 is kind 8, "Snow", but 8.0 is still kind 7,
  // "Hail + Thunders". NaN falls to the first kind.
  const struct {
    float number;
    const char* kind;
  } numbers[] = {{8.01f, "Snow"},
                 {8.0f, "Hail + Thunders"},
                 {0.5f, "Clear"},
                 {std::numeric_limits<float>::quiet_NaN(), "Clear"}};
  for (const auto& n : numbers) {
    proxie.forecast_weather[weather::weather_number] = n.number;
    forecast_weather_handler(f, gui_reshow);
    EXPECT_STREQ(dropdown_text(f), n.kind) << n.number;
  }
}

// Follows one change of wind into the sea and the drawn field, then goes through the events that
// send. Moves are quiet so that a drag does not flood the other players; the release, the tabs and
// the live window's close each send once.
TEST_F(WeatherWindows, WindFollowsTheSeaAndTheFieldAndOnlyReleasesTabsAndCloseSend) {
  gui_window* w = open(10, weather_and_time_handler);
  ASSERT_NE(w, nullptr);
  sea& water = proxie.scene_sea();
  rain& field = proxie.scene_sky().wind_field;
  // Copies the first 64 birth times, or gives an empty vector when the field has no array yet. A
  // copy is needed because the field may write its array again in place.
  const auto births = [&field] {
    return field.birth_times
               ? std::vector<std::int32_t>(field.birth_times.get(), field.birth_times.get() + 64)
               : std::vector<std::int32_t>{};
  };
  app.see_field = 0;
  const std::vector<std::int32_t> before = births();
  move(w, weather_and_time_handler, slider(w, 1), 200.0f);
  EXPECT_FLOAT_EQ(proxie.wind_speed, 20.0f);
  EXPECT_FLOAT_EQ(water.foam_base, 20.0f / water.cell_size) << "the waves follow the wind";
  EXPECT_EQ(births(), before) << "the field's streaks stay while it is hidden";
  // One coefficient of the wave spectrum serves as a sample; it depends on the wind's direction,
  // so a turn must change it.
  const double spectrum = water.h0[3][5][0];
  move(w, weather_and_time_handler, slider(w, 0), 60.0f);
  EXPECT_NE(water.h0[3][5][0], spectrum) << "a new direction turns the waves";
  app.see_field = 1;
  // The scene's clock is moved on so that streaks laid out now can be told from the earlier ones
  // by their times.
  proxie.clock_ms += 12345;
  move(w, weather_and_time_handler, slider(w, 0), 80.0f);
  // Must hold before the times are compared, since they are meant to be those of streaks and not
  // of drops.
  ASSERT_TRUE(field.line_mode);
  EXPECT_NE(births(), before) << "shown, the streaks are laid out again";
  app.see_field = 0;
  EXPECT_TRUE(session.sent.empty()) << "moves send nothing";

  release(w, weather_and_time_handler, slider(w, 0));
  EXPECT_EQ(session.sent, std::vector{weather_to_all}) << "a release sends once";

  // Closing publishes the weather as left, then sends.
  proxie.published_weather[weather::wind_speed] = 0.0f;
  // The published wind was set to 0 above, so the 20 expected after the close can come only from
  // the close itself.
  session.sent.clear();
  weather_and_time_handler(w, gui_close);
  EXPECT_FLOAT_EQ(proxie.published_weather[weather::wind_speed], 20.0f);
  EXPECT_EQ(session.sent, std::vector{weather_to_all});

  // Each tab of each window sends once; closing the forecast sends nothing.
  const struct {
    int command;
    gui_handler h;
  } windows[] = {{10, weather_and_time_handler},
                 {11, date_and_time_handler},
                 {13, forecast_weather_handler},
                 {12, advanced_weather_handler}};
  // The "Advanced" tab is pressed in the advanced window too, and it sends and asks for command 12
  // there as well.
  for (const auto& from : windows) {
    gui_window* shown_w = open(from.command, from.h);
    ASSERT_NE(shown_w, nullptr) << from.command;
    // Cleared after the window is open, so that the one message counted belongs to the tab.
    session.sent.clear();
    view.click_now(shown_w, control(shown_w, rect_tab, "Advanced"));
    EXPECT_EQ(session.sent, std::vector{weather_to_all}) << from.command;
    EXPECT_EQ(graphics_record.pending_command, 12);
    EXPECT_FALSE(shown_w->visible) << "a tab hides its window";
    // Lets command 12 be carried out, so that it is not still pending when the next window is
    // asked for.
    view.settle();
  }
  gui_window* f = open(13, forecast_weather_handler);
  session.sent.clear();
  // Unlike the live window, the forecast has nothing to send on closing.
  forecast_weather_handler(f, gui_close);
  EXPECT_TRUE(session.sent.empty());
}

// The sea level has no fixed scale: the middle of the slider, 127.5, stands for the level at the
// start of the drag, and a step is a quarter of a metre either way.
TEST_F(WeatherWindows, SeaLevelDragsFromWhereTheLastEnded) {
  proxie.forecast_weather[weather::tide_alt] = 4.0f;
  gui_window* f = open(13, forecast_weather_handler);
  ASSERT_NE(f, nullptr);
  gui_window* level = slider(f, 9);
  EXPECT_FLOAT_EQ(level->slider_value(), 127.5f);
  EXPECT_STREQ(label_text(f, 9), "Water Level 4.0");
  move(f, forecast_weather_handler, level, 255.0f);
  // From the middle to the end is 127.5 steps, and 127.5 * 0.25 = 31.875 above the starting 4.
  EXPECT_FLOAT_EQ(proxie.forecast_weather[weather::tide_alt], 4.0f + 31.875f);
  release(f, forecast_weather_handler, level);
  EXPECT_FLOAT_EQ(level->slider_value(), 127.5f) << "the release centres the thumb";
  // The release made 35.875 the new centre, so dragging to the other end takes off 31.875 and
  // arrives back at 4. Without the new centre it would be -27.875.
  move(f, forecast_weather_handler, level, 0.0f);
  EXPECT_FLOAT_EQ(proxie.forecast_weather[weather::tide_alt], 4.0f);
  release(f, forecast_weather_handler, level);

  // Another target sea level, as a new scenery gives: the next build starts centred on it.
  proxie.forecast_weather[weather::tide_alt] = -20.0f;
  forecast_weather_handler(f, gui_create);
  // Looked up again because the build makes new controls; the earlier pointer belongs to the old
  // ones.
  level = slider(f, 9);
  EXPECT_FLOAT_EQ(level->slider_value(), 127.5f);
  // Four steps above the middle are 1 metre, so -20 becomes -19.
  move(f, forecast_weather_handler, level, 131.5f);
  EXPECT_FLOAT_EQ(proxie.forecast_weather[weather::tide_alt], -19.0f);
}

TEST_F(WeatherWindows, DateAndTimeWalkTheCalendarAndTakeTheClock) {
  gui_window* d = open(11, date_and_time_handler);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->rects[1]->text, "Date and Time");
  // The sliders from the top, looked up afresh after each build.
  const auto date = [d] { return d->children[0]; };
  const auto year = [d] { return d->children[1]; };
  const auto time_of_day = [d] { return d->children[2]; };
  const auto stars = [d] { return d->children[3]; };
  // Finds a label by how its text begins and skips rects without text. An empty string means that
  // there is no such label.
  const auto label = [d](const char* prefix) {
    for (int i = 0; i < d->rect_count; ++i)
      if (d->rects[i]->text && std::strncmp(d->rects[i]->text, prefix, std::strlen(prefix)) == 0)
        return std::string(d->rects[i]->text);
    return std::string();
  };
  // The year is 2005 plus the distance from the middle, so this sets 2005, a year without a leap
  // day, for the dates below.
  move(d, date_and_time_handler, year(), 127.5f);
  // The position is scaled to 365 days and read as a day of the year: 59 is the last of February
  // and 60 the first of March. Position 0 gives day 0, which also reads as 1 January.
  const struct {
    float v;
    const char* date;
  } days[] = {{0.0f, "Date = 01 / 01 / 2005"},
              {59.0f * 255.0f / 365.0f, "Date = 28 / 02 / 2005"},
              {60.0f * 255.0f / 365.0f, "Date = 01 / 03 / 2005"},
              {255.0f, "Date = 31 / 12 / 2005"}};
  for (const auto& c : days) {
    move(d, date_and_time_handler, date(), c.v);
    EXPECT_EQ(label("Date ="), c.date);
  }
  // The distance from 127.5 is cut towards zero, so 126.6 and 128.4, both 0.9 away, stay in 2005.
  // The ends are 127 whole years away, 1878 and 2132.
  const struct {
    float v;
    int year;
  } years[] = {{0.0f, 1878}, {126.6f, 2005}, {128.4f, 2005}, {255.0f, 2132}};
  for (const auto& c : years) {
    move(d, date_and_time_handler, year(), c.v);
    EXPECT_EQ(label("Year ="), "Year = " + std::to_string(c.year));
    EXPECT_EQ(label("Date ="), "Date = 31 / 12 / " + std::to_string(c.year)) << "day kept";
  }
  // A year before 2005 reads back at the next build with its day.
  move(d, date_and_time_handler, year(), 120.0f);  // 1998
  move(d, date_and_time_handler, date(), 100.0f);
  const std::string chosen = label("Date =");
  // The build works the year and the day back out of the one number in proxie.day, which is
  // negative before 2005. Rounding the wrong way there would shift the year or the day.
  date_and_time_handler(d, gui_create);
  EXPECT_EQ(label("Date ="), chosen);
  EXPECT_EQ(label("Year ="), "Year = 1998");

  move(d, date_and_time_handler, time_of_day(), 255.0f);
  EXPECT_EQ(label("Time of Day"), "Time of Day 24:00");
  EXPECT_EQ(label("Visible Stars"), "Visible Stars") << "no number until moved";
  ::stars& field = proxie.scene_sky().stars;
  // A step is six stars, so 100 asks for 600 and 255 for 1530. Each star takes six vertices, and
  // the number drawn is also bounded by the stars there are.
  move(d, date_and_time_handler, stars(), 100.0f);
  EXPECT_EQ(field.visible_limit, 600);
  EXPECT_EQ(field.draw_vertex_count, 6 * std::min(600, field.star_count));
  EXPECT_EQ(label("Visible Stars"), "Visible Stars 600");
  move(d, date_and_time_handler, stars(), 255.0f);
  EXPECT_EQ(field.draw_vertex_count, 6 * std::min(1530, field.star_count)) << "all that are";

  const platform::os::local_date_time leap{2024, 2, 29, 14, 45};
  platform::os::use_local_time(&leap);
  view.click_now(d, control(d, rect_button, "Set time to Now"));
  EXPECT_FLOAT_EQ(proxie.hour, 14.75f);
  // proxie.day counts 24 for a year from 2005 on, with the day of the year as a share of it. 29
  // February is day 60, so 2024 gives 60 * 24 / 365 + 19 * 24, about 459.95.
  EXPECT_NEAR(proxie.day, 60.0f * 24.0f / 365.0f + 19.0f * 24.0f, 1e-3f);
  // Right after the button the label shows the clock's own date. The leap day is lost at the next
  // build, which has just the stored number to go by.
  EXPECT_EQ(label("Date ="), "Date = 29 / 02 / 2024");
  EXPECT_EQ(label("Year ="), "Year = 2024");
  EXPECT_EQ(label("Time of Day"), "Time of Day 14:45");
  date_and_time_handler(d, gui_create);
  EXPECT_EQ(label("Date ="), "Date = 01 / 03 / 2024") << "day 60 of a 365-day year";

  // The program's own clock goes through the same seam, an impossible date into the table.
  const platform::os::local_date_time impossible{2010, 13, 0, 9, 30};
  platform::os::use_local_time(&impossible);
  proxie.set_date_from_clock(true, true);
  EXPECT_FLOAT_EQ(proxie.hour, 9.5f);
  EXPECT_NEAR(proxie.day, 335.0f * 24.0f / 365.0f + 5.0f * 24.0f, 1e-3f) << "1 December";

  // A date that is no number or far out builds within the slider's years.
  for (float day : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
    proxie.day = day;
    date_and_time_handler(d, gui_create);
    EXPECT_FALSE(label("Year =").empty()) << day;
    // Seven characters, "Year = ", stand before the number.
    const int y = std::stoi(label("Year =").substr(7));
    EXPECT_GE(y, 1878) << day;
    EXPECT_LE(y, 2132) << day;
  }
}

// Goes from the sliders to the options and then to the two buttons, the first without a weather
// service and then with one on the local machine.
TEST_F(WeatherWindows, AdvancedSetsThermalsAndGustsAndLeadsOn) {
  proxie.thermal_rd = 100.0f;
  proxie.buffet_cell_size = 5.0f;
  gui_window* a = open(12, advanced_weather_handler);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->rects[1]->text, "Advanced Weather");
  const auto label = [a](const char* prefix) {
    for (int i = 0; i < a->rect_count; ++i)
      if (a->rects[i]->text && std::strncmp(a->rects[i]->text, prefix, std::strlen(prefix)) == 0)
        return std::string(a->rects[i]->text);
    return std::string();
  };
  EXPECT_EQ(label("Thermal Radius"), "Thermal Radius 100.0 m") << "written at the build";
  EXPECT_FLOAT_EQ(a->children[0]->slider_value(), 100.0f);
  // The gust size has ten steps to the metre, so 5 m stands at 50, while the thermal radius above
  // has one step to the metre.
  EXPECT_FLOAT_EQ(a->children[4]->slider_value(), 50.0f);
  const struct {
    int child;
    float v;
    // Points at the live field, so the value is read after the move and not when the table is
    // made.
    float* field;
    float want;
    const char* label;
  } rows[] = {{0, 0.0f, &proxie.thermal_rd, 0.0f, "Thermal Radius 0.0 m"},
              {1, 255.0f, &proxie.thermal_vy, 25.5f, "Thermal Vy 25.5 m/s"},
              {2, 50.0f, &proxie.scene_sky().clouds.cloud_suck, 5.0f, "Cloud Suck 5.0 m/s"},
              {4, 5.0f, &proxie.buffet_cell_size, 1.0f, "Gust Size 1.0 m"},
              {4, 255.0f, &proxie.buffet_cell_size, 25.5f, "Gust Size 25.5 m"},
              {5, 255.0f, &proxie.buffet_scale_x, 10.2f, "Horizontal Speed 10.2 m/s"},
              {6, 127.5f, &proxie.buffet_scale_y, 5.1f, "Vertical Speed 5.1 m/s"}};
  // The scales differ by row: 0.1 a step for the vertical speed of thermals, the cloud suck and
  // the gust size, 0.04 for the two gust speeds, so 255 gives 10.2. Gust size at 5 would be 0.5
  // and is raised to its least value, 1.
  for (const auto& r : rows) {
    move(a, advanced_weather_handler, a->children[r.child], r.v);
    EXPECT_NEAR(*r.field, r.want, 1e-4f) << r.label;
    EXPECT_EQ(label(r.label), r.label);
  }
  // Kept out of the table because the number of thermals is a whole number and not a float field.
  move(a, advanced_weather_handler, a->children[3], 255.0f);
  EXPECT_EQ(proxie.thermal_num, 255);
  EXPECT_EQ(label("Active Thermals"), "Active Thermals 255");

  // A box flipped: all four options follow their own boxes.
  app.use_wind_shadow = app.see_thermals = app.use_buffet = app.use_forecast = 0;
  view.click(a, control(a, rect_check, "Wind Gusts"));
  EXPECT_EQ(app.use_buffet, 1);
  // The flags are 0 or 1, so a sum of 0 means that the three others are off.
  EXPECT_EQ(app.use_wind_shadow + app.see_thermals + app.use_forecast, 0);

  // "Get Real Weather" takes the clock's date and time; without a weather service in the
  // settings it asks nothing more.
  const platform::os::local_date_time clock{2020, 6, 1, 6, 30};
  platform::os::use_local_time(&clock);
  view.click_now(a, control(a, rect_button, "Get Real Weather"));
  EXPECT_FLOAT_EQ(proxie.hour, 6.5f) << "the date and time from the clock";

  // With one, it asks the service for the weather where the camera is.
  test_support::loopback_http server{view.program.folder().path() / "http"};
  server.page("/data/2.5/weather", "{\"wind\":{\"speed\":5.1,\"deg\":270}}");
  // The server has to run before its address is asked for, as the settings written below contain
  // it.
  ASSERT_TRUE(server.start());
  const std::string settings = (view.program.folder().path() / "registry.txt").string();
  view.program.folder().write("registry.txt", "[Software\\Kestrune\\Internet]\nweather_url=" +
                                                   server.url() +
                                                   "\nweather_key=0123456789abcdef0123456789ABCDEF\n");
  ::chmod(settings.c_str(), 0600);
  platform::os::set_settings_file(settings);
  // Turned on so that the 0 expected after the click can be put down to the button.
  app.use_forecast = 1;
  char where[64];
  // The request must carry the position in this very form, with six decimals, because it is
  // searched for as text.
  std::snprintf(where, sizeof where, "lat=%f&lon=%f", static_cast<double>(proxie.camera_north),
                static_cast<double>(proxie.camera_east));
  view.click_now(a, control(a, rect_button, "Get Real Weather"));
  platform::os::set_settings_file("");
  const std::vector<std::string> asked = server.requests();
  // Exactly one request is expected, counted straight after the click, before the first entry is
  // looked into.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(where), std::string::npos) << asked[0];
  EXPECT_EQ(app.use_forecast, 0) << "the real weather replaces the forecast";
  // The button before may have sent the weather too, so the list is emptied to count what "Other
  // Options >>" sends.
  session.sent.clear();
  view.click_now(a, control(a, rect_button, "Other Options >>"));
  EXPECT_EQ(graphics_record.pending_command, 20) << "on to the atmospheric settings";
  EXPECT_FALSE(a->visible);
  EXPECT_EQ(session.sent, std::vector{weather_to_all});
}

// A user's road: W opens the window, the wind speed dragged to its end, "Rain + Thunders"
// chosen from the drop-down, the Time tab and back.
TEST_F(WeatherWindows, OpenedByTheKeyDraggedChosenAndTabbed) {
  // A clear sky, whatever the tests before left: the drop-down opens at "Clear".
  sky& s = proxie.scene_sky();
  // Rain, hail and snow share one type and are emptied together; the kind shown is worked out from
  // them, the storm and the clouds.
  for (rain* r : {&s.drops, &s.hail, &s.snow}) r->set_density(0.0f);
  s.storm = false;
  s.clouds.set_coverage(0.0f);
  s.cloud_layer.set_overcast(0.0f);
  view.key('W');
  gui_window* w = shown(weather_and_time_handler);
  ASSERT_NE(w, nullptr);
  // The drag goes past the end of the track, and the thumb stops at 255, which is 25.5 m/s or 49
  // knots.
  view.drag_thumb(slider(w, 1), slider(w, 1)->rects[2], 2.0f, 0.0f);
  EXPECT_STREQ(label_text(w, 1), "Wind Speed 49 kt");
  const sea& water = proxie.scene_sea();
  EXPECT_FLOAT_EQ(water.foam_base, 25.5f / water.cell_size) << "the sea follows";
  // One message for the whole drag shows that the moves in between stayed quiet when they came
  // from the mouse, too.
  EXPECT_EQ(session.sent, std::vector{weather_to_all}) << "the release sends";

  gui_window* list = dropdown(w)->last_child();
  // Opened by its arrow, its list scrolled down by its own arrow to the kind, the kind clicked.
  view.click(dropdown(w), dropdown(w)->rects[1]);
  const gui_rect* down = nullptr;
  // The arrow is found by its kind, so the test does not depend on how many rects the list puts
  // before it.
  for (int i = 0; i < list->rect_count; ++i)
    if (list->rects[i]->kind == rect_down) down = list->rects[i];
  ASSERT_NE(down, nullptr);
  for (int i = 0; i < 5; ++i) view.click(list, down);
  view.click_item(list, 5);
  EXPECT_STREQ(dropdown_text(w), "Rain + Thunders");
  EXPECT_TRUE(s.storm);
  EXPECT_EQ(s.drops.density(), 1.0f);
  // The pick sets the density alone; the drops appear as frames are run.
  view.frames(2);
  EXPECT_GT(s.drops.count, 0) << "rain falls";

  view.click(w, control(w, rect_tab, "Time"));
  view.settle();
  EXPECT_NE(shown(date_and_time_handler), nullptr);
  // The old window is gone and not merely hidden, so the pointer w must not be used again until it
  // is looked up anew below.
  EXPECT_EQ(user_interface.find_child(weather_and_time_handler), nullptr) << "swapped";
  gui_window* d = shown(date_and_time_handler);
  // Changed while the weather window does not exist, so its label can show 12345 only if the
  // window is built from the current fields.
  proxie.fog_air = 12345.0f;
  view.click(d, control(d, rect_tab, "Weather"));
  view.settle();
  w = shown(weather_and_time_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(user_interface.find_child(date_and_time_handler), nullptr);
  EXPECT_STREQ(label_text(w, 3), "Low Visibility 12345 m") << "built afresh";
}

}  // namespace
