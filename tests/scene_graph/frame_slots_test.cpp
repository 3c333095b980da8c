// The virtual operations walk whole subtrees: the base form of each recursing slot visits the
// frame, then each child's subtree in list order; the hit tests stop at the first hit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

// Logs "name" for every slot it runs, then runs the base operation.
struct recording_frame : frame {
  recording_frame(std::string* log, char id, bool answer = false)
      : log_(log), id_(id), answer_(answer) {
    radius = 1e5f;  // every pretest passes
  }
  void note() { *log_ += id_; }
  void clear() override { note(), frame::clear(); }
  void render() override { note(), frame::render(); }
  void update_world() override { note(), frame::update_world(); }
  void cull() override { note(), frame::cull(); }
  void cull_view() override { note(), frame::cull_view(); }
  void render_scan() override { note(), frame::render_scan(); }
  void compute_bounds(bool relative) override { note(), frame::compute_bounds(relative); }
  void compute_radius() override { note(), frame::compute_radius(), radius = 1e5f; }
  void update() override { note(), frame::update(); }
  void shift_origin() override { note(), frame::shift_origin(); }
  bool hit_point(float x, float y, float z, frame*& hit) override {
    note();
    if (answer_) return hit = this, true;
    return frame::hit_point(x, y, z, hit);
  }
  bool hit_frame(frame* other, frame*& hit) override {
    note();
    if (answer_) return hit = this, true;
    return frame::hit_frame(other, hit);
  }
  bool hit_ray(const vector3& d, const vector3& o, frame*& hit, float& distance) override {
    note();
    if (answer_) return hit = this, true;
    return frame::hit_ray(d, o, hit, distance);
  }
  void height_at(float x, float z, float& height, frame*& hit) override {
    note(), frame::height_at(x, z, height, hit);
  }
  void select_in_rect() override { note(), frame::select_in_rect(); }
  void select() override { note(), frame::select(); }
  void deselect() override { note(), frame::deselect(); }
  void set_bump_map(float s, float p, const char* f) override {
    note(), frame::set_bump_map(s, p, f);
  }
  void apply_volume() override { note(), frame::apply_volume(); }
  void stop_sounds() override { note(), frame::stop_sounds(); }

  std::string* log_;
  char id_;
  bool answer_;
};

// a( b( d ), c ): the pre-order is "abdc".
struct tree {
  explicit tree(bool c_answers = false, bool d_answers = false)
      : a(&log, 'a'), b(&log, 'b'), c(&log, 'c', c_answers), d(&log, 'd', d_answers) {
    a.add_child(&b);
    b.add_child(&d);
    a.add_child(&c);
    log.clear();
  }
  ~tree() {
    a.clear();  // nothing is owned: the tree only comes apart
    b.clear();
  }
  std::string log;
  recording_frame a, b, c, d;
};

TEST(FrameSlots, EveryRecursingSlotVisitsTheSubtreeInPreOrder) {
  using call = std::function<void(frame&)>;
  frame* hit = nullptr;
  float value = 0.0f;
  const frame::vector3 down{0.0f, -1.0f, 0.0f};
  const frame::vector3 top{0.0f, 10.0f, 0.0f};
  const struct {
    const char* slot;
    call run;
  } slots[] = {
      {"clear", [](frame& f) { f.clear(); }},
      {"render", [](frame& f) { f.render(); }},
      {"update_world", [](frame& f) { f.update_world(); }},
      {"cull", [](frame& f) { f.cull(); }},
      {"render_scan", [](frame& f) { f.render_scan(); }},
      {"compute_bounds", [](frame& f) { f.compute_bounds(true); }},
      {"compute_radius", [](frame& f) { f.compute_radius(); }},
      {"update", [](frame& f) { f.update(); }},
      {"shift_origin", [](frame& f) { f.shift_origin(); }},
      {"hit_point", [&](frame& f) { f.hit_point(0.0f, 0.0f, 0.0f, hit); }},
      {"hit_frame", [&](frame& f) { f.hit_frame(&f, hit); }},
      {"hit_ray", [&](frame& f) { f.hit_ray(down, top, hit, value); }},
      {"height_at", [&](frame& f) { f.height_at(0.0f, 0.0f, value, hit); }},
      {"select_in_rect", [](frame& f) { f.select_in_rect(); }},
      {"select", [](frame& f) { f.select(); }},
      {"deselect", [](frame& f) { f.deselect(); }},
      {"set_bump_map", [](frame& f) { f.set_bump_map(1.0f, 2.0f, "bump.jpg"); }},
      {"apply_volume", [](frame& f) { f.apply_volume(); }},
      {"stop_sounds", [](frame& f) { f.stop_sounds(); }},
  };
  for (const auto& s : slots) {
    tree t;
    s.run(t.a);
    // clear empties each list as it goes, and compute_bounds asks the children with false:
    // the order is the same for all of them.
    EXPECT_EQ(t.log, "abdc") << s.slot;
  }
}

TEST(FrameSlots, CullViewLooksAtTheFrameAlone) {
  tree t;
  t.a.cull_view();
  EXPECT_EQ(t.log, "a");
}

TEST(FrameSlots, TheFirstHitEndsTheSearchButHeightsAskEveryChild) {
  frame* hit = nullptr;
  float value = 0.0f;
  {
    tree t(false, true);  // d answers: c is never asked
    EXPECT_TRUE(t.a.hit_point(0.0f, 0.0f, 0.0f, hit));
    EXPECT_EQ(t.log, "abd");
    EXPECT_EQ(hit, &t.d);
  }
  {
    tree t(false, true);
    EXPECT_TRUE(t.a.hit_ray({0.0f, -1.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, hit, value));
    EXPECT_EQ(t.log, "abd");
  }
}

TEST(FrameSlots, InactiveOrNonCollidableFramesStopTheWalks) {
  tree t;
  t.b.active = 0;
  t.a.render();
  EXPECT_EQ(t.log, "abc");  // b is marked invisible and d is not visited
  EXPECT_FALSE(t.b.visible);
  t.log.clear();
  t.b.active = 1;
  t.b.collidable = 0;
  frame* hit = nullptr;
  EXPECT_FALSE(t.a.hit_point(0.0f, 0.0f, 0.0f, hit));
  EXPECT_EQ(t.log, "abc");
  t.log.clear();
  t.a.select();  // selection marks every descendant whatever its state
  EXPECT_EQ(t.log, "abdc");
  EXPECT_TRUE(t.d.selected);
}

TEST(FrameSlots, BumpMapsByNameMatchTheWholeName) {
  tree t;
  t.a.set_name("models\\hull.x");
  t.c.set_name("models\\mast.x");
  t.a.set_bump_map_by_name(1.0f, 1.0f, "bump.jpg", "models\\");
  // a and c match: each runs the slot on its own subtree, then the walk goes on by name.
  EXPECT_EQ(t.log,
            "abdc"
            "c");
}

}  // namespace
