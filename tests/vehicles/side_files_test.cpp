// The point-list files (cargo.cfg, views.cfg, cables.cfg) and the components: reading with
// their limits, writing in their formats, a failed write, and the component operations.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "scene_graph/camera.h"
#include "vehicle_fixture.h"
#include "vehicles/body_point.h"

namespace {

using vehicle_test::vehicle_folder;

// The x of each point is its index, so a point tells which line it was read from.
std::string point_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(i) + " 0.5 -1\r\n";
  return s;
}

TEST_F(vehicle_folder, CargoPointsAreCutToTheListAndEndWhereTheFileEnds) {
  // Set to something other than 0 to show that reading the list resets the selection.
  v->selected_point = 4;
  // The file's count and its lines agree on 80, so the cut to 64 comes from the size of the list.
  write("cargo.cfg", "80\r\n" + point_lines(80));
  v->read_cargo_cfg();
  EXPECT_EQ(v->cargo_point_count, 64);
  EXPECT_FLOAT_EQ(v->cargo_points[63].x, 63.0f);
  EXPECT_EQ(v->selected_point, 0);

  // The count promises three points, but the second lacks its z. Only whole points count, which
  // leaves one.
  write("cargo.cfg", "3\n1 2 3\n4 5");
  v->read_cargo_cfg();
  EXPECT_EQ(v->cargo_point_count, 1);
  // A negative count reads as an empty list even though a point follows it.
  write("cargo.cfg", "-2\n1 2 3\n");
  v->read_cargo_cfg();
  EXPECT_EQ(v->cargo_point_count, 0);
  std::filesystem::remove(folder.path() / "vehicles/Kite/cargo.cfg");
  v->read_cargo_cfg();
  EXPECT_EQ(v->cargo_point_count, 0);
}

TEST_F(vehicle_folder, ViewPointsAreScaledInAndOut) {
  build_frames();
  // With a factor of 2 the file's -4 is -8 in memory, and saving divides it back, so the file's
  // text comes out unchanged.
  write("vehicle.cfg", "2\t[scale_factor]\n");
  ASSERT_TRUE(v->read_vehicle_cfg());
  auto* camera = new pov_camera;
  v->body_frame->add_child(camera);
  v->pov_camera = camera;

  write("views.cfg", "2\n1 2 3\n-1 0.25 -4\n");
  v->read_views_cfg();
  ASSERT_EQ(v->view_point_count, 2);
  EXPECT_FLOAT_EQ(v->view_points[1].y, 0.5f);
  EXPECT_FLOAT_EQ(v->view_points[1].z, -8.0f);
  ASSERT_TRUE(v->save_views_cfg());
  EXPECT_EQ(read("views.cfg"), "2\n1 2 3\n-1 0.25 -4\n");
  // The viewpoint camera goes to the last point, looking back from behind the centre.
  EXPECT_FLOAT_EQ(camera->local_position().z, -8.0f);
  EXPECT_FLOAT_EQ(camera->base_yaw, 3.14159265f);

  // Only the current vehicle adds points, and never past 63.
  v->view_frame->set_position(0.5f, 1, 2);
  v->add_view_point();
  EXPECT_EQ(v->view_point_count, 2);
  v->is_current = 1;
  v->add_view_point();
  ASSERT_EQ(v->view_point_count, 3);
  EXPECT_FLOAT_EQ(v->view_points[2].x, 0.5f);
  // Only the count is raised, which is enough to reach the limit without adding the points one by
  // one.
  v->view_point_count = vehicle::max_appended_points;
  v->add_view_point();
  EXPECT_EQ(v->view_point_count, vehicle::max_appended_points);
  v->add_cargo_point();
  EXPECT_EQ(v->cargo_point_count, 1);
}

TEST_F(vehicle_folder, MooringPointsAreDerivedOnceFromTheMainMesh) {
  // The box reaches 1 sideways and 2 lengthwise, and the four points land inside it at 0.5 and
  // 1.5.
  build_frames(-1, -1, -2, 1, 1, 2);
  v->read_cables_cfg();
  EXPECT_EQ(read("cables.cfg"),
            "-0.50 -0.20  1.50\n 0.50 -0.20  1.50\n-0.50 -0.20 -1.50\n 0.50 -0.20 -1.50\n");
  EXPECT_FLOAT_EQ(v->dock_points[3].x, 0.5f);
  // Once the file exists it is read and not written again: its text keeps this form instead of the
  // two decimals of the derived one.
  write("cables.cfg", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
  v->read_cables_cfg();
  EXPECT_FLOAT_EQ(v->dock_points[3].z, 12.0f);
  EXPECT_EQ(read("cables.cfg"), "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
}

// Lets writes past `bytes` fail for the life of the object.
class file_size_limit {
 public:
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. It is ignored
  // before the limit drops, so the write returns an error instead. Only the soft limit is lowered,
  // since an unprivileged process could not raise the hard one again.
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back up before the signal regains its old handling, the reverse of the
  // constructor.
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit previous_{};
  void (*signal_)(int) = nullptr;
};

TEST_F(vehicle_folder, AFailedWriteKeepsTheOldFile) {
  write("cargo.cfg", "1\n0 0 0\n");
  write("elements.cfg", "body [element]\n");
  ASSERT_TRUE(v->read_elements_cfg());
  // Forty points need far more than the 16 bytes allowed below, even at the shortest line for
  // each.
  v->cargo_point_count = 40;
  bool cargo_saved = true, elements_saved = true;
  {
    // The limit holds for the whole process, so the results are only stored here and checked after
    // the scope ends, when the test framework can write freely again.
    const file_size_limit limit(16);
    cargo_saved = v->save_cargo_cfg();
    elements_saved = v->save_elements_cfg();
  }
  EXPECT_FALSE(cargo_saved);
  EXPECT_FALSE(elements_saved);
  EXPECT_EQ(read("cargo.cfg"), "1\n0 0 0\n");
  EXPECT_EQ(read("elements.cfg"), "body [element]\n");
  EXPECT_EQ(app.log_text(),
            "Failed to save vehicles\\Kite\\cargo.cfg\n"
            "Failed to save vehicles\\Kite\\elements.cfg\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(folder.path() / "vehicles/Kite")) {
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // no temporary file is left behind

  // A name that is not one folder writes nowhere.
  std::strcpy(v->name, "..");
  EXPECT_FALSE(v->save_cargo_cfg());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "vehicles/cargo.cfg"));
}

class component_folder : public vehicle_folder {
 protected:
  // A component with its mesh and an element file of a point and a wing with a flame.
  void add_component(const std::string& folder_name, const std::string& name, float size) {
    // The size becomes the box's half width, so box_max.x tells which folder a mesh came from.
    folder.write(folder_name + "/" + name + ".x",
                 vehicle_test::box_model(-size, 0, -size, size, size, size));
    // Each component therefore adds two elements and one flame entry, on which the counts in the
    // tests below rest.
    folder.write(folder_name + "/" + name + ".cfg",
                 "point [element]\n1 [x]\nwing [element]\n0.5 [z]\n1 [flame_active]\n");
  }
  // How many points hang in the tree below the root, each linked back to its parent.
  static int tree_size(const body_point* p) {
    // The root itself is not counted. Siblings are walked by `next` and children by recursion.
    int n = 0;
    for (const body_point* c = p->child; c; c = c->next) {
      EXPECT_EQ(c->parent, p);
      n += 1 + tree_size(c);
    }
    return n;
  }
};

TEST_F(component_folder, ComponentsLoadOwnBeforeSharedAndSaveInTheirFormat) {
  build_frames();
  add_component("vehicles/Kite/components", "wing", 1.0f);
  add_component("components", "wing", 5.0f);  // the vehicle's own comes first
  add_component("components", "tail", 2.0f);
  // The list mixes a comment, a blank line, a component without files, a name that is a path, and
  // words after the numbers. Only wing and tail load. The missing ghost is passed over without a
  // log line, while the path is logged.
  write("components.cfg",
        "// parts of the kite\r\n\r\nwing 1 0.5 -2\r\nghost 0 0 0\r\n../tail 0 0 0\r\n"
        "tail 0 1.25 -4.5 and more\r\n");
  ASSERT_TRUE(v->read_components_cfg());
  EXPECT_EQ(app.log_text(), "Failed to load ../tail\n");
  ASSERT_EQ(v->component_count, 2);
  EXPECT_STREQ(v->components[0]->name, "wing");
  EXPECT_FLOAT_EQ(v->components[0]->box_max.x, 1.0f);
  EXPECT_EQ(v->components[0]->parent, v->body_mesh);
  EXPECT_EQ(v->body_mesh->parent, v->body_frame);
  // The root, then each component's point and wing, numbered and moved with it.
  ASSERT_EQ(v->element_count, 5);
  EXPECT_EQ(v->elements[0], v->root_point);
  // Elements number their components from 1 and keep 0 for the root, so components[0] owns the
  // elements marked 1.
  EXPECT_EQ(v->elements[0]->component, 0);
  EXPECT_EQ(v->elements[2]->component, 1);
  // The element's own offset plus the component's: 1 + 1 here, 0.5 - 2 = -1.5 for the wing, and
  // 0.5 - 4.5 = -4 for the tail's.
  EXPECT_FLOAT_EQ(v->elements[1]->local.m[3][0], 2.0f);
  EXPECT_FLOAT_EQ(v->elements[2]->local.m[3][2], -1.5f);
  EXPECT_EQ(v->elements[4]->component, 2);
  EXPECT_FLOAT_EQ(v->elements[4]->local.m[3][2], -4.0f);
  ASSERT_EQ(v->flame_entry_count, 2);
  EXPECT_EQ(v->flame_entries[1].component, 2);
  EXPECT_FLOAT_EQ(v->flame_entries[1].placement.m[3][1], 1.25f);

  // The file is rebuilt from the loaded components, so the old comment and the lines that did not
  // load are gone.
  ASSERT_TRUE(v->save_components_cfg());
  EXPECT_EQ(read("components.cfg"),
            "// vehicle components file\n// component name, x, y, z\n\n"
            "wing\t1.00\t0.50\t-2.00\ntail\t0.00\t1.25\t-4.50\n");

  // Selection counts from 1 as well, so this picks components[0].
  v->selected_component = 1;
  // The component, its elements and its flame all shift by the same 1, and the tail's stay where
  // they were.
  v->move_selected_component(0, 0, 1);
  EXPECT_FLOAT_EQ(v->components[0]->local.m[3][2], -1.0f);
  EXPECT_FLOAT_EQ(v->elements[2]->local.m[3][2], -0.5f);
  EXPECT_FLOAT_EQ(v->flame_entries[0].placement.m[3][2], -0.5f);
  EXPECT_FLOAT_EQ(v->elements[4]->local.m[3][2], -4.0f);

  v->clear_components();
  EXPECT_EQ(v->component_count, 0);
  // The root goes too, so a cleared vehicle has no elements at all.
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->flame_entry_count, 0);
  ASSERT_TRUE(v->save_components_cfg());
  EXPECT_FALSE(exists("components.cfg"));  // no components: no file
}

TEST_F(component_folder, RemovingTheMiddleComponentRenumbersTheLast) {
  build_frames();
  std::string list;
  for (const char* name : {"a", "b", "c"}) {
    add_component("components", name, 1.0f);
    list += std::string(name) + " 0 0 0\n";
  }
  write("components.cfg", list);
  ASSERT_TRUE(v->read_components_cfg());
  ASSERT_EQ(v->element_count, 7);
  // The pointer is kept to show that the same point moves down from index 6 to 4 and is renumbered
  // from 3 to 2, not built again.
  body_point* c_wing = v->elements[6];
  v->selected_component = 2;
  v->remove_selected_component();
  EXPECT_EQ(v->selected_component, 0);
  ASSERT_EQ(v->component_count, 2);
  EXPECT_STREQ(v->components[1]->name, "c");
  ASSERT_EQ(v->element_count, 5);
  EXPECT_EQ(v->elements[4], c_wing);
  EXPECT_EQ(c_wing->component, 2);
  EXPECT_EQ(v->elements[2]->component, 1);
  ASSERT_EQ(v->flame_entry_count, 2);
  EXPECT_EQ(v->flame_entries[1].component, 2);
  // Four elements besides the root, plus two cable points that hang in the tree without being in
  // the list: six.
  EXPECT_EQ(tree_size(v->root_point), v->element_count - 1 + 2);  // and the two default cables
}

TEST_F(component_folder, ASixtyFifthComponentIsIgnored) {
  build_frames();
  add_component("components", "block", 0.5f);
  std::string list;
  for (int i = 0; i < 65; ++i) list += "block " + std::to_string(i) + " 0 0\n";
  write("components.cfg", list);
  ASSERT_TRUE(v->read_components_cfg());
  EXPECT_EQ(v->component_count, vehicle::max_components);
  // The root and two elements for each of 64 components, 129 in all.
  EXPECT_EQ(v->element_count, 1 + 2 * vehicle::max_components);
}

TEST_F(component_folder, WithoutAComponentListTheElementFileBuildsTheTree) {
  write("elements.cfg", "body [element]\n");
  EXPECT_TRUE(v->read_components_cfg());
  EXPECT_EQ(v->element_count, 1);
  // The old tree is cleared and both files are gone, so nothing is left to build from and the read
  // fails.
  v->clear_elements();
  std::filesystem::remove(folder.path() / "vehicles/Kite/elements.cfg");
  EXPECT_FALSE(v->read_components_cfg());
}

}  // namespace
