// Cockpit panels for pointer tests: instruments mounted as a loaded panel has them, each a
// small two-sided dial in its own frame under the panel's root frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/temp_folder.h"

namespace test_support {

// A 0.2 m square dial facing along z, written into the working folder as "dial.x".
inline void write_dial(const temp_folder& folder) {
  folder.write(
      "dial.x",
      "xof 0303txt 0032\nMesh dial { 4; -0.1;-0.1;0;, 0.1;-0.1;0;, 0.1;0.1;0;, "
      "-0.1;0.1;0;; 4; 3;0,1,2;, 3;0,2,3;, 3;0,2,1;, 3;0,3,2;;\n MeshMaterialList { 1; "
      "4; 0,0,0,0;; Material { 0.8;0.8;0.8;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }\n");
}

// "instruments\<name>\" with its instrument.cfg, the dial and `needles` needle meshes.
inline void write_instrument(const temp_folder& folder, const std::string& name,
                             const std::string& cfg, int needles = 0) {
  write_dial(folder);
  const std::string dial = folder.read("dial.x");
  const std::string at = "instruments/" + name + "/";
  folder.write(at + "instrument.cfg", cfg);
  folder.write(at + "dial.x", dial);
  for (int i = 0; i < needles; ++i) folder.write(at + "needle" + std::to_string(i) + ".x", dial);
}

// A needle on its own frame under the instrument's, mapping value_max to angle_max from 0.
inline panel_needle& add_needle(panel_instrument& in, float value_max, float angle_max) {
  panel_needle& n = in.needles[in.needle_count++];
  create_frame(in.root, &n.root, "needle_frame");
  n.value_max = value_max;
  n.angle_max = angle_max;
  n.slope = angle_max / value_max;
  return n;
}

// The navaid table holding one station of `kind` at world (x, z) with the range, height 0 unless
// given.
inline navaid& place_station(std::int32_t kind, float x, float z, float range,
                             float elevation = 0.0f) {
  double longitude = 0.0;
  double latitude = 0.0;
  proxie.world_to_geo(x, z, longitude, latitude);
  navaid& station = proxie.navaids[0];
  station = {};
  station.kind = kind;
  station.longitude = static_cast<float>(longitude);
  station.latitude = static_cast<float>(latitude);
  station.elevation = elevation;
  station.range = range;
  proxie.navaid_count = 1;
  return station;
}

// The panel's root frame under `parent` (a vehicle panel) or none (the external panel).
inline void make_panel_root(panel& p, frame* parent) {
  create_frame(parent, &p.root, "panel");
}

// Appends an instrument of `kind` with its dial at (x, y, z) on the panel.
inline panel_instrument* mount_instrument(panel& p, std::int32_t kind, float x, float y, float z) {
  auto* instrument = new panel_instrument;
  instrument->owner = &p;
  std::snprintf(instrument->name, sizeof instrument->name, "kind%d", kind);
  instrument->kind = kind;
  create_frame(p.root, &instrument->root, instrument->name);
  instrument->root->set_position(x, y, z);
  mesh* dial = nullptr;
  create_mesh(instrument->root, &dial);
  if (!dial->load("dial.x")) ADD_FAILURE() << "dial.x did not load";
  p.instruments[p.instrument_count++] = instrument;
  p.root->update_world();
  p.root->compute_radius();
  return instrument;
}

}  // namespace test_support
