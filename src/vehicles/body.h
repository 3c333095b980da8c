// The body frame: a scene object that owns one force-point tree, as an example of a frame that
// carries its own rigid body. Vehicles hold bare trees instead.
#pragma once

#include "platform/os/result.h"
#include "scene_graph/frame.h"

struct body_point;

class body : public frame {
 public:
  // Frame kind 13, with a root point of kind body.
  body();
  // Frees the tree, then the frame.
  ~body() override;

  // Loads the named mesh as a child, names the root after it, and puts a contact point named
  // "box_point" at each corner of the box of the body and its children (the four lower corners
  // first). False when the mesh does not load; no points are added then.
  bool load_box(const char* mesh_name);

  body_point* root = nullptr;
};

platform::os::hresult create_body(body** out);
platform::os::hresult create_body(frame* parent, body** out);
// Detaches, clears and deletes *p and nulls it; S_OK.
platform::os::hresult release_body(body** p);
