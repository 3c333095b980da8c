// A vehicle record (about 1 MB, so on the heap) whose folder is vehicles\Kite\ of a temporary
// working folder, with the application log cleared around each test; and the frames and main
// mesh a structure builder would give it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support/temp_folder.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace vehicle_test {

// A text .x model of one triangle whose bounding box runs from lo to hi.
inline std::string box_model(float x0, float y0, float z0, float x1, float y1, float z1) {
  const auto f = [](float v) { return std::to_string(v) + ";"; };
  return "xof 0303txt 0032\nMesh hull { 3; " + f(x0) + f(y0) + f(z0) + ", " + f(x1) + f(y1) +
         f(z1) + ", " + f(x0) + f(y1) + f(z1) +
         "; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1.0;; 0.0; "
         "0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n";
}

// Lines of a file, each ended with CR LF as files made on Windows come.
inline std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

// The names of a point's children in order, each followed by a space; a child that does not
// link back to the point is marked.
inline std::string children_of(const body_point* p) {
  std::string names;
  for (const body_point* c = p->child; c; c = c->next) {
    names += c->name;
    names += c->parent == p ? " " : "(stray) ";
  }
  return names;
}

// A fresh record for the folder vehicles\Kite\.
inline std::unique_ptr<vehicle> kite() {
  auto v = std::make_unique<vehicle>();
  std::strcpy(v->name, "Kite");
  return v;
}

// The mass, body, pilot, view and smoke frames a structure builder makes.
inline void make_frames(vehicle& v) {
  create_frame(nullptr, &v.mass_frame, "mass_frame");
  create_frame(v.mass_frame, &v.body_frame, "body_frame");
  create_frame(v.body_frame, &v.pilot_frame, "pilot_frame");
  create_frame(v.body_frame, &v.view_frame, "view_frame");
  create_frame(v.body_frame, &v.smoke_frame, "smoke_frame");
}

class vehicle_folder : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  void TearDown() override { app.clear_log(); }

  void write(const std::string& file, const std::string& text) {
    folder.write("vehicles/Kite/" + file, text);
  }
  std::string read(const std::string& file) const { return folder.read("vehicles/Kite/" + file); }
  bool exists(const std::string& file) const {
    return std::filesystem::exists(folder.path() / "vehicles/Kite" / file);
  }

  // The frames and a main mesh with the given box.
  void build_frames(float x0 = -1, float y0 = -1, float z0 = -2, float x1 = 1, float y1 = 1,
                    float z1 = 2) {
    make_frames(*v);
    write("vehicle.x", box_model(x0, y0, z0, x1, y1, z1));
    hierarchy* main = nullptr;
    create_hierarchy(v->body_frame, &main);
    ASSERT_TRUE(main->load("vehicles\\Kite\\vehicle.x"));
    v->body_mesh = main;
  }

  test_support::temp_folder folder;
  std::unique_ptr<vehicle> v = kite();
};

}  // namespace vehicle_test
