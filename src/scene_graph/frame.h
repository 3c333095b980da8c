// The frame: the base of every object in the 3D scene. A node of the scene's forest with a kind,
// a parent, an ordered child list, local and world transforms, bounds, visibility, built-in
// motions, and the 21 virtual operations that run over whole subtrees.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

// Kind codes written by the constructors; other subsystems test them to tell objects apart.
struct body_point;

enum frame_kind : std::int32_t {
  kind_frame = 0,
  kind_mesh = 1,
  kind_light = 2,
  kind_camera = 3,
  kind_array = 4,
  kind_decal = 5,
  kind_visual = 6,
  kind_hierarchy = 7,
  kind_shierarchy = 8,
  kind_smoke = 10,
  kind_skinned_mesh = 11,
  kind_thermal = 12,
  kind_body = 13,
  kind_ejector = 14,
  kind_flame = 15,
  kind_trail = 16,
  kind_floater = 17,
  kind_blinker = 18,
  kind_sound = 19,
  kind_ground_weapon = 20,
};

class frame {
 public:
  using vector3 = platform::math::vector3;
  using matrix = platform::math::matrix;

  static constexpr std::int32_t child_block = 256;  // the list grows by this many slots
  static constexpr int name_size = 128;

  frame();
  virtual ~frame();
  frame(const frame&) = delete;
  frame& operator=(const frame&) = delete;

  // ---- the virtual operations; the base form of each recurses into the children ----
  virtual void clear();
  virtual void render();
  virtual void update_world();
  virtual void cull();
  virtual void cull_view();
  virtual void render_scan();
  virtual void compute_bounds(bool relative);
  virtual void compute_radius();
  virtual void update();
  virtual void shift_origin();
  virtual bool hit_point(float x, float y, float z, frame*& hit);
  virtual bool hit_frame(frame* other, frame*& hit);
  virtual bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                       float& distance);
  virtual void height_at(float x, float z, float& height, frame*& hit);
  virtual void select_in_rect();
  virtual void select();
  virtual void deselect();
  virtual void set_bump_map(float strength, float parameter, const char* file);
  virtual void apply_volume();
  virtual void stop_sounds();

  // ---- tree ----
  // Appends the child (detached from its old parent first) and derives its world matrix.
  void add_child(frame* child);
  // Drops every entry equal to the child, detaches it and compacts the list in order.
  void remove_child(frame* child);
  void detach();
  // Reorder a frame that is already a child of this one.
  void move_child_to_front(frame* child);
  void move_child_to_back(frame* child);
  // Depth-first, pre-order: the first frame whose name after its last backslash contains
  // `text` and, when given, not `excluded`.
  frame* find_by_name(const char* text, const char* excluded = nullptr);
  frame* root();
  void set_name(const char* text);

  // ---- transform setters; each derives the world matrices unless said otherwise ----
  void set_position(float x, float y, float z);
  void move_by(float dx, float dy, float dz);
  void move_children_by(float dx, float dy, float dz);
  void move_local(float dx, float dy, float dz);  // along the frame's own axes
  void set_rotation(float yaw, float pitch, float roll);
  void rotate_in_parent(float yaw, float pitch, float roll);
  void set_direction(float dx, float dy, float dz, float ux, float uy, float uz);
  void set_scale(float sx, float sy, float sz);
  void scale_by(float sx, float sy, float sz);
  void reset();
  void set_velocity(float x, float y, float z);             // no world update
  void set_spin(float ax, float ay, float az, float rate);  // no world update
  void look_at(frame* target);

  // ---- queries ----
  vector3 world_position() const { return {world.m[3][0], world.m[3][1], world.m[3][2]}; }
  vector3 local_position() const { return {local.m[3][0], local.m[3][1], local.m[3][2]}; }
  // The inverse world matrix, recomputed first when stale.
  const matrix& get_inverse_world();
  void world_to_local(vector3& point);
  void world_to_local_dir(vector3& direction);
  void local_position_of(frame* other, vector3& out);
  void relative_velocity(frame* other, vector3& out);
  void track_displacement();
  bool in_view() const;
  // The ray against the frame's box with a wedge-shaped front; the out value is the negative
  // distance ahead of the origin.
  bool hit_ray_box(const vector3& direction, const vector3& origin, frame*& hit, float& value);
  // The ray test of a point source (lights, sounds): an active, collidable frame is hit when its
  // world position lies within its radius of the ray's line; the distance is to that position.
  bool hit_ray_position(const vector3& direction, const vector3& origin, frame*& hit,
                        float& distance);
  // The designer's marks, drawn in the frame's world transform with lighting off: a selected
  // object's yellow box between two corners with the line down to true altitude 0, and the
  // yellow cross of the given half size that marks a light or a sound.
  void draw_design_box(const vector3& corner_1, const vector3& corner_2) const;
  void draw_design_cross(float size) const;
  // Runs set_bump_map on every frame of the subtree whose whole name contains `text`.
  void set_bump_map_by_name(float strength, float parameter, const char* file, const char* text);

  // ---- record ----
  std::int32_t kind = kind_frame;
  frame* parent = nullptr;
  frame* owner = nullptr;
  std::int32_t child_capacity = child_block;
  std::int32_t child_count = 0;
  frame** children = nullptr;
  matrix local;
  matrix world;
  matrix inverse_world;
  char name[name_size] = {};
  std::int32_t damage = 0;
  std::int32_t component = 0;  // the vehicle component the frame came with, 0 for none
  // The vehicle's use: the wheel point a wheel part follows. No frame code reads it.
  body_point* part_link = nullptr;
  std::uint8_t from_auto_list = 0;
  std::uint8_t generated = 0;
  vector3 box_min;
  vector3 box_max;
  vector3 own_box_min;
  vector3 own_box_max;
  float own_radius = 0.0f;
  float radius = 0.0f;
  float camera_distance = 0.0f;
  float max_distance = 1000000.0f;
  float min_distance = -1.0f;
  std::uint8_t collidable = 1;
  std::uint8_t has_box = 1;
  std::uint8_t active = 1;
  std::uint8_t owned = 0;
  std::uint8_t inverse_stale = 1;
  std::uint8_t dead = 0;
  std::uint8_t visible = 1;
  std::uint8_t scaled = 0;
  std::uint8_t selected = 0;
  std::uint8_t has_previous = 0;
  vector3 previous_position;
  vector3 displacement;
  vector3 velocity;
  float spin_rate = 0.0f;
  vector3 sway;
  vector3 spin_axis;
  float sway_blend = 0.05f;
  std::uint8_t position_only = 0;
  std::uint8_t moving = 0;
  std::uint8_t spinning = 0;
  std::uint8_t wind_sway = 0;
  std::uint8_t wind_vane = 0;
  std::uint8_t follow_slope = 0;
  std::uint8_t float_on_water = 0;
  std::uint8_t ballistic = 0;

 private:
  // The list clear both the virtual clear and the destructor run.
  void clear_children();
  // Removes null entries, keeping the order of the others.
  void compact_children();
  void drop_child_entries(frame* child);
  bool gate() const { return active && collidable; }
  void step_motions(float dt);
};

// Creates an owned plain frame under `parent` (when given) named `name`; false, with *out null,
// when memory runs out.
bool create_frame(frame* parent, frame** out, const char* name);
// Detaches, clears and deletes *p and nulls it; false when *p is null.
bool release_frame(frame** p);

// The one-sided ray-triangle test: false for a back side or a parallel ray; the out value is the
// negative distance along the ray in units of |direction| (negative ahead of the origin).
bool intersect_ray_triangle(const platform::math::vector3& origin,
                            const platform::math::vector3& direction,
                            const platform::math::vector3& a, const platform::math::vector3& b,
                            const platform::math::vector3& c, float& value);

// True when the world point lies in front of the current camera within its field-of-view cone.
bool in_view_cone(float x, float y, float z);

// Matrix helpers the program uses on frames.
platform::math::vector3 transform_point(const platform::math::vector3& p,
                                        const platform::math::matrix& m);
platform::math::vector3 rotate_vector(const platform::math::vector3& v,
                                      const platform::math::matrix& m);
inline platform::math::vector3 matrix_row(const platform::math::matrix& m, int row) {
  return {m.m[row][0], m.m[row][1], m.m[row][2]};
}
inline platform::math::vector3 matrix_right(const platform::math::matrix& m) {
  return matrix_row(m, 0);
}
inline platform::math::vector3 matrix_up(const platform::math::matrix& m) {
  return matrix_row(m, 1);
}
inline platform::math::vector3 matrix_forward(const platform::math::matrix& m) {
  return matrix_row(m, 2);
}
inline platform::math::vector3 matrix_position(const platform::math::matrix& m) {
  return matrix_row(m, 3);
}
inline void matrix_add_translation(platform::math::matrix& m, const platform::math::vector3& v) {
  m.m[3][0] += v.x;
  m.m[3][1] += v.y;
  m.m[3][2] += v.z;
}
