// The situation windows of the program in a copy of the default world, driven by pointer
// messages: Load Situation's lists, its notices, deleting and starting a situation; Save
// situation's picture, pause, names and files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/keys.h"
#include "program_view.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scenery/land.h"
#include "vehicles/vehicle.h"
#include "windows/message_box.h"
#include "windows/create_situation.h"
#include "windows/situation_map.h"
#include "windows/situation_windows.h"

namespace {

namespace fs = std::filesystem;
using windows_test::program_view;

gui_rect* control(const gui_window* w, const char* text) {
  for (int i = 0; i < w->rect_count; ++i)
    if (w->rects[i]->text && std::strcmp(w->rects[i]->text, text) == 0) return w->rects[i];
  return nullptr;
}

class SituationWindows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(view.started()); }

  fs::path situations() const { return view.program.folder().path() / "situations"; }
  void write(const std::string& name, const std::string& text) const {
    view.program.folder().write("situations/" + name, text);
  }
  void empty_the_folder() const {
    for (const auto& e : fs::directory_iterator(situations())) fs::remove(e.path());
  }

  // Load Situation as the start screen's first button opens it.
  gui_window* open_load() {
    view.frames(2);
    view.click(user_interface.rect(4));  // the start screen's load button
    view.frames(1);
    gui_window* w = user_interface.find_child(load_situation_handler);
    return w && w->visible ? w : nullptr;
  }
  static gui_window* list(gui_window* w, int child) { return w->children[child]; }
  // Clicks the list's item of that text.
  void pick(gui_window* list, const char* text) {
    for (int i = 0; i < list->rect_count; ++i) {
      gui_rect* r = list->rects[i];
      if (r->kind != rect_item || !r->text || std::strcmp(r->text, text) != 0) continue;
      view.click((r->x1 + r->x2) * 0.5f, (r->y1 + r->y2) * 0.5f + r->offset_y);
      return;
    }
    ADD_FAILURE() << "no item " << text;
  }
  static std::string items(const gui_window* list) {
    std::string out;
    for (int i = 0; i < list->rect_count; ++i)
      if (list->rects[i]->kind == rect_item) out += std::string(list->rects[i]->text) + ";";
    return out;
  }
  static bool notice_shows(const char* text) {
    const gui_window* box = user_interface.find_child(user_interface.named(message_box_handler_slot));
    return box && box->visible && std::strcmp(graphics_record.box_text, text) == 0;
  }
  void answer(const char* button) {
    gui_window* box = user_interface.find_child(user_interface.named(message_box_handler_slot));
    ASSERT_NE(box, nullptr);
    press(box, button);
  }
  void press(const gui_window* w, const char* text) {
    const gui_rect* r = control(w, text);
    if (!r) return ADD_FAILURE() << "no control " << text, void();
    view.click(r);
  }

  program_view view{800, 600};
};

TEST_F(SituationWindows, AnEmptyFolderListsNothingAndEveryOtherControlSaysSo) {
  empty_the_folder();
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(items(list(w, 1)), "");
  EXPECT_EQ(std::string(list(w, 0)->list_selected_text()), "# All situations");
  for (const char* button : {"Start >>", "Delete"}) {
    press(w, button);
    EXPECT_TRUE(notice_shows("No situation was selected")) << button;
    answer("OK");
  }
  press(w, "New");
  const gui_window* load = user_interface.find_child(load_situation_handler);
  EXPECT_TRUE(!load || !load->visible);
  const gui_window* create = user_interface.find_child(create_situation_handler);
  ASSERT_NE(create, nullptr) << "Create Situation in its place";
  EXPECT_TRUE(create->visible);
  const situation_map& map = create_situation_map();
  EXPECT_FLOAT_EQ(map.zoom, 2.0f);
  EXPECT_FLOAT_EQ(360.0f * map.scale_x, 1.5f * 1.76f) << "the world at its first zoom";
}

TEST_F(SituationWindows, ASceneryWithoutSituationsGetsTheDefaultOne) {
  empty_the_folder();
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(items(list(w, 0)), "# All situations;coast;reef;");
  pick(list(w, 0), "reef");
  EXPECT_EQ(items(list(w, 1)), "reef;");
  EXPECT_EQ(view.program.folder().read("situations/reef.txt"),
            "reef\t[scenery]\n\n147.775\t[camera_east]\n12.125\t[camera_north]\n2000\t[camera_alt]"
            "\n\n@\nThis situation was saved by the program");
  EXPECT_STREQ(list(w, 2)->rects[0]->text, "This situation was saved by the program");
  EXPECT_STREQ(w->rects[1]->text, "Load Situation - reef");
}

TEST_F(SituationWindows, OriginalsStayAndOthersGoWithTheirPictures) {
  // A user's situation whose name sorts among the coast's shipped ones, inside the list's view.
  write("A mine.txt", "coast\t[scenery]\n\n@\nmine");
  write("A mine.jpg", "not really a picture");
  fs::permissions(situations() / "A mine.txt", fs::perms::owner_read);
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  pick(list(w, 1), "Boat - reef");
  press(w, "Delete");
  EXPECT_TRUE(notice_shows("This is an original situation and cannot be deleted"));
  answer("OK");

  pick(list(w, 0), "coast");
  pick(list(w, 1), "A mine");
  press(w, "Delete");
  EXPECT_TRUE(notice_shows("Ok to delete [A mine]"));
  answer("Yes");
  EXPECT_FALSE(fs::exists(situations() / "A mine.txt"));
  EXPECT_FALSE(fs::exists(situations() / "A mine.jpg"));
  EXPECT_TRUE(fs::exists(situations() / "Boat - reef.txt"));
  EXPECT_EQ(std::string(list(w, 0)->list_selected_text()), "# All situations");
  EXPECT_EQ(items(list(w, 1)).find("A mine"), std::string::npos);
}

TEST_F(SituationWindows, ANameWithAFurtherDotIsOneEntry) {
  write("a.b.txt", "reef\t[scenery]\n\n@\ndotted");
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  pick(list(w, 1), "a.b");
  EXPECT_STREQ(list(w, 2)->rects[0]->text, "dotted");
}

TEST_F(SituationWindows, StartFromTheStartScreenShowsTheMenuBarOnTheNextFrame) {
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::string(list(w, 1)->list_selected_text()), "Airplane - coast circuit");
  press(w, "Start >>");
  EXPECT_FALSE(app.start_screen);
  view.frames(1);
  EXPECT_EQ(user_interface.kind, window_menu_bar);
  // The situation's airplane, current, with the camera in its cockpit, at rest on the runway.
  ASSERT_EQ(world.vehicle_count, 1);
  const vehicle* airplane = world.current_vehicle;
  ASSERT_EQ(airplane, world.vehicles[0]);
  EXPECT_STREQ(airplane->name, "trainer");
  EXPECT_EQ(airplane->type, type_airplane);
  ASSERT_NE(airplane->view_frame, nullptr);
  EXPECT_EQ(world.camera.parent, airplane->view_frame);
  EXPECT_FALSE(airplane->autopilot_on);
  EXPECT_NEAR(airplane->mass_frame->world_position().y + proxie.origin_offset[1], 15.0f, 2.0f);
}

TEST_F(SituationWindows, SaveTakesAPicturePausesAndWritesBothFiles) {
  view.frames(2);
  test_support::enter_running_scene();
  view.frames(2);
  user_interface.open_dialog(save_situation_handler);
  gui_window* w = user_interface.find_child(save_situation_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(app.paused);
  EXPECT_NE(w->rects[12]->texture, nullptr) << "the view's picture";
  gui_rect* name = w->rects[14];
  EXPECT_STREQ(name->text, "Situation number 000");
  EXPECT_STREQ(w->rects[15]->text, "This is situation number 000.");
  const auto files = [this] {
    return std::distance(fs::directory_iterator(situations()), fs::directory_iterator());
  };
  const auto shipped_files = files();

  for (const char* bad : {"", "a/b", "..\\x", "x\\y", "c:x"}) {
    name->set_text(bad);
    press(w, "Save");
    EXPECT_TRUE(notice_shows("Invalid situation name")) << bad;
    answer("OK");
  }
  name->set_text(std::string(200, 'n').c_str());
  press(w, "Save");
  EXPECT_TRUE(notice_shows("Invalid situation name")) << "too long";
  answer("OK");
  EXPECT_TRUE(w->visible);
  EXPECT_EQ(files(), shipped_files) << "nothing written";

  name->set_text("evening");
  press(w, "Save");
  EXPECT_FALSE(w->visible);
  EXPECT_FALSE(app.paused);
  EXPECT_TRUE(fs::exists(situations() / "evening.jpg"));
  const std::string text = view.program.folder().read("situations/evening.txt");
  EXPECT_TRUE(text.ends_with("\n@\nThis is situation number 000.")) << text;

  user_interface.open_dialog(save_situation_handler);
  EXPECT_TRUE(app.paused) << "shown again";
  user_interface.find_child(save_situation_handler)->close();
  EXPECT_FALSE(app.paused);
}

}  // namespace

namespace {

// The camera's place as a situation records it.
void camera_place(double& longitude, double& latitude, float& altitude) {
  const platform::math::vector3 eye = world.camera.world_position();
  proxie.world_to_geo(eye.x, eye.z, longitude, latitude);
  altitude = eye.y + proxie.origin_offset[1];
}

TEST_F(SituationWindows, EndingTheSceneSavesTheLastPositionThatItsButtonRestores) {
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  press(w, "Start >>");
  view.frames(2);
  ASSERT_EQ(user_interface.kind, window_menu_bar);
  double longitude = 0.0, latitude = 0.0;
  float altitude = 0.0f;
  camera_place(longitude, latitude, altitude);
  EXPECT_NEAR(longitude, 147.58203, 1e-4) << "the airplane's situation";
  EXPECT_NEAR(latitude, 12.11555, 1e-4);

  view.key(platform::os::vk_escape);
  gui_window* quit = user_interface.find_child(quit_handler);
  ASSERT_NE(quit, nullptr);
  press(quit, "Yes");
  view.frames(2);
  EXPECT_TRUE(app.start_screen);
  EXPECT_TRUE(fs::exists(situations() / "# Last Position.jpg"));
  EXPECT_TRUE(view.program.folder()
                  .read("situations/# Last Position.txt")
                  .ends_with("@\nThis was the situation when the\nprogram was last closed."));

  world.camera.set_position(0.0f, 5000.0f, 0.0f);  // somewhere else
  view.click(user_interface.rect(5));              // the last-position button
  view.frames(2);
  double lon2 = 0.0, lat2 = 0.0;
  float alt2 = 0.0f;
  camera_place(lon2, lat2, alt2);
  EXPECT_NEAR(lon2, longitude, 1e-4);
  EXPECT_NEAR(lat2, latitude, 1e-4);
  // The trainer flies on through the frames around the save and the restore, longer ones on a
  // busy machine; a metre still tells the restored place from the one 5000 m up.
  EXPECT_NEAR(alt2, altitude, 1.0f);
}

// Before the program has left a last position, its button starts the first scenery's default
// situation, as Load Situation writes one: over the middle of that scenery, 2000 m up, and not
// at 0 N 0 E under the sea.
TEST_F(SituationWindows, TheLastPositionBeforeAnyIsTheFirstScenerysDefault) {
  ASSERT_FALSE(fs::exists(situations() / "# Last Position.txt"));
  view.frames(2);
  view.click(user_interface.rect(5));  // the last-position button
  view.frames(2);
  ASSERT_EQ(user_interface.kind, window_menu_bar);
  const land& l = proxie.current_land();
  ASSERT_GT(l.catalogue_count, 0);
  double longitude = 0.0, latitude = 0.0;
  float altitude = 0.0f;
  camera_place(longitude, latitude, altitude);
  EXPECT_NEAR(longitude, (l.catalogue_west[0] + l.catalogue_east[0]) / 2.0f, 1e-3);
  EXPECT_NEAR(latitude, (l.catalogue_south[0] + l.catalogue_north[0]) / 2.0f, 1e-3);
  EXPECT_NEAR(altitude, 2000.0f, 1.0f);
  EXPECT_TRUE(fs::exists(situations() / "# Last Position.txt")) << "it stands as the last one";
}

// Create Situation's map zoomed in twice and a scene started from it leave nothing of the map's
// drawing behind: back on the start screen, Load Situation draws whole, its "Start >>" in the
// lower fifth as it was before, and no clip plane is left on.
TEST_F(SituationWindows, TheMapsZoomLeavesEveryLaterWindowWhole) {
  gui_window* w = open_load();
  ASSERT_NE(w, nullptr);
  view.frames(2);
  const std::vector<std::uint32_t> before = view.program.back_buffer_pixels();
  press(w, "New");
  gui_window* create = user_interface.find_child(create_situation_handler);
  ASSERT_NE(create, nullptr);
  press(create, "in");
  press(create, "in");
  EXPECT_FLOAT_EQ(create_situation_map().zoom, 2.0f * 1.25f * 1.25f);
  press(create, "Start >>");
  view.frames(30);
  ASSERT_FALSE(app.start_screen) << "in the scene";
  view.key(platform::os::vk_escape);
  gui_window* quit = user_interface.find_child(quit_handler);
  ASSERT_NE(quit, nullptr);
  press(quit, "Yes");
  view.frames(2);
  ASSERT_TRUE(app.start_screen);
  w = open_load();
  ASSERT_NE(w, nullptr);
  view.frames(2);
  EXPECT_EQ(app.device->get_render_state(platform::gfx::rs::clip_plane_enable), 0u);
  const std::vector<std::uint32_t> after = view.program.back_buffer_pixels();
  const gui_rect* start = control(w, "Start >>");
  ASSERT_NE(start, nullptr);
  ASSERT_GT(view.py(start->y1), view.height() * 4 / 5) << "the button lies in the lower fifth";
  // A window cut off leaves the cleared black where the button was; the start screen's sea moves
  // behind it from frame to frame, so only black that was not there before counts.
  const auto dark = [](std::uint32_t p) {
    return ((p >> 16) & 255) < 16 && ((p >> 8) & 255) < 16 && (p & 255) < 16;
  };
  const auto differs = [&](std::uint32_t a, std::uint32_t b) { return dark(b) && !dark(a); };
  int changed = 0, pixels = 0;
  for (int y = view.py(start->y2); y < view.py(start->y1); ++y) {
    for (int x = view.px(start->x1); x < view.px(start->x2); ++x, ++pixels) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(view.width()) +
                            static_cast<std::size_t>(x);
      ASSERT_LT(i, after.size());
      changed += differs(before[i], after[i]);
    }
  }
  EXPECT_GT(pixels, 100);
  EXPECT_LT(changed, pixels / 20) << "of the button's pixels went black";
}

}  // namespace

namespace {

// Every shipped situation read into the scene and written back twice: the second save repeats
// the first byte for byte, so nothing drifts or is lost on the way through the scene.
TEST_F(SituationWindows, EveryShippedSituationSurvivesTwoRoundTrips) {
  view.frames(2);
  test_support::enter_running_scene();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(situations()))
    if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
  ASSERT_EQ(names.size(), 19u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string shipped = "situations\\" + name + ".txt";
    proxie.load_situation(shipped.c_str());
    const int vehicles = name == "Traffic - coast"                                      ? 16
                         : name == "Glider - aerotow" || name == "Jet - coast combat" ? 2
                                                                                      : 1;
    ASSERT_EQ(world.vehicle_count, vehicles) << "the shipped vehicle folders load";
    ASSERT_TRUE(proxie.save_situation("situations\\first.txt", "round trip"));
    proxie.load_situation("situations\\first.txt");
    ASSERT_TRUE(proxie.save_situation("situations\\second.txt", "round trip"));
    const std::string first = view.program.folder().read("situations/first.txt");
    EXPECT_EQ(view.program.folder().read("situations/second.txt"), first);
  }
}

}  // namespace

namespace {

// The shipped airplane situation around its one vehicle block, and the block changed: another
// second line, another [replay_pos], the vehicle moved east.
struct situation_text {
  std::string head, block, tail;

  explicit situation_text(const std::string& text) {
    const std::string vehicles = "[num_vehicles]\n\n";
    const std::size_t b = text.find(vehicles) + vehicles.size();
    const std::size_t e = text.rfind('\n', text.find("\t[my_index]")) + 1;
    head = text.substr(0, b);
    block = text.substr(b, e - b);
    tail = text.substr(e);
  }
  std::string changed_block(const std::string& second, int position, double east_by) const {
    const std::size_t name_end = block.find('\n') + 1;
    std::string t = block.substr(0, name_end) + second + block.substr(block.find('\n', name_end));
    const std::string pos = "0\t[replay_pos]";
    t.replace(t.find(pos), pos.size(), std::to_string(position) + "\t[replay_pos]");
    const std::size_t east_end = t.find("\t[east]");
    const std::size_t east_begin = t.rfind('\n', east_end) + 1;
    char moved[32];
    std::snprintf(moved, sizeof moved, "%f", east() + east_by);
    return t.replace(east_begin, east_end - east_begin, moved);
  }
  double east() const {
    const std::size_t end = block.find("\t[east]");
    const std::size_t begin = block.rfind('\n', end) + 1;
    return std::stod(block.substr(begin, end - begin));
  }
  // The block's name and second line and its [replay_pos] line.
  std::string script_lines() const {
    const std::size_t second_end = block.find('\n', block.find('\n') + 1) + 1;
    const std::string tag = "\t[replay_pos]";
    const std::size_t pos_end = block.find(tag + "\n") + tag.size();
    const std::size_t pos = block.rfind('\n', pos_end - 1) + 1;
    return block.substr(0, second_end) + block.substr(pos, pos_end - pos);
  }
};

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A situation whose vehicle flies "patrol.txt" from its fourth statement: started from Load
// Situation, its vehicle carries the script there, and "Save situation" writes the vehicle's
// name, script and statement back as they were.
TEST_F(SituationWindows, AScriptedSituationSavesItsScriptAndStatementBack) {
  const situation_text shipped(
      view.program.folder().read("situations/Airplane - coast circuit.txt"));
  const situation_text patrol(shipped.head + shipped.changed_block("patrol.txt", 3, 0.0) +
                              shipped.tail);
  write("Patrol - coast.txt", patrol.head + patrol.block + patrol.tail);
  view.frames(2);
  ASSERT_TRUE(view.program.start_situation("Patrol - coast"));
  ASSERT_EQ(world.vehicle_count, 1);
  const script& s = world.vehicles[0]->script;
  EXPECT_STREQ(s.name, "patrol.txt");
  EXPECT_EQ(s.statement_count, 5);
  EXPECT_EQ(s.current, 3);
  EXPECT_EQ(s.engage_active, 1);
  EXPECT_FLOAT_EQ(s.until_time, 600.0f);

  view.frames(2);
  user_interface.open_dialog(save_situation_handler);
  gui_window* w = user_interface.find_child(save_situation_handler);
  ASSERT_NE(w, nullptr);
  w->rects[14]->set_text("patrol saved");
  press(w, "Save");
  const situation_text saved(view.program.folder().read("situations/patrol saved.txt"));
  EXPECT_EQ(saved.script_lines(), "trainer\npatrol.txt\n3\t[replay_pos]");
  EXPECT_EQ(saved.script_lines(), patrol.script_lines());
}

// Second lines that name no script the program may open each cost one line in the log and
// leave their vehicle without a script; the vehicles load all the same, and a replay named
// there plays from its saved frame.
TEST_F(SituationWindows, RefusedAndMissingScriptsLeaveTheirVehiclesWithout) {
  const situation_text shipped(
      view.program.folder().read("situations/Airplane - coast circuit.txt"));
  const std::string refused[] = {"..\\x.txt", std::string(36, 'a') + ".txt", "missing.txt"};
  std::string head = shipped.head;
  head.replace(head.find("1\t[num_vehicles]"), 1, "4");
  std::string blocks;
  // Side by side on the strip, 50 m apart.
  const auto east_by = [](int i) { return 0.00045 * i; };
  for (int i = 0; i < 3; ++i) blocks += shipped.changed_block(refused[i], 3, east_by(i + 1));
  blocks += shipped.changed_block("replays\\trainer_circuit.rep", 100, 0.0);
  write("Refused - coast.txt", head + blocks + shipped.tail);
  view.program.folder().write("x.txt", "takeoff");
  view.frames(2);
  app.clear_log();
  ASSERT_TRUE(view.program.start_situation("Refused - coast"));
  ASSERT_EQ(world.vehicle_count, 4);
  const std::string log = app.log_text();
  EXPECT_EQ(occurrences(log, "Failed to load"), 3) << log;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(refused[i]);
    const vehicle& v = *world.vehicles[i];
    EXPECT_STREQ(v.name, "trainer");
    EXPECT_EQ(v.script.statement_count, 0);
    EXPECT_STREQ(v.script.name, "");
    EXPECT_EQ(occurrences(log, "Failed to load scripts\\" + refused[i] + "\n"), 1);
    const platform::math::vector3 p = v.mass_frame->world_position();
    double longitude = 0.0, latitude = 0.0;
    proxie.world_to_geo(p.x, p.z, longitude, latitude);
    EXPECT_NEAR(longitude, shipped.east() + east_by(i + 1), 1e-5) << "at its place";
  }
  const vehicle& replaying = *world.vehicles[3];
  EXPECT_EQ(replaying.replay_mode, 1);
  EXPECT_EQ(replaying.replay_count, 300);
  EXPECT_GE(replaying.replay_index, 100) << "from its saved frame";
  EXPECT_STREQ(replaying.script.name, "");
}

}  // namespace
