// The default world's modelling kit: meshes made of lofted cross-sections, surfaces of
// revolution, wings with an airfoil's thickness, blades, wheels, tubes and boxes, shaded smooth
// where a surface is smooth and creased where a shape says so; and the frame trees, with their
// animation sets, that carry the meshes into text .x files through the program's own writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/math/math.h"
#include "platform/model/x_mesh.h"

namespace model_kit {

namespace math = platform::math;
namespace model = platform::model;
using math::vector2;
using math::vector3;

constexpr float pi = 3.14159265f;

// A material: its colour, its translucence (glass, blurred discs), how glossy, its texture.
model::x_material paint(float r, float g, float b, float alpha = 1.0f, float gloss = 0.15f,
                        std::string texture = {});

// Where a face's corner takes its texture from: its position and the face's outward normal.
using uv_map = std::function<vector2(const vector3& position, const vector3& normal)>;
// The texture's top-left corner everywhere, for untextured materials.
vector2 no_uv(const vector3&, const vector3&);

// A closed cross-section: its points in order around it. A crease at a point shades the faces on
// its two sides apart; a sharp section shades the surface before and after it apart, as at a
// step where two sections share one station.
struct section {
  std::vector<vector3> points;
  std::vector<bool> creases;  // empty: smooth all round
  bool sharp = false;
};

// A ring of `count` points round `centre` in the plane of `u` and `v`, starting along `u`, each
// at the radius the superellipse of half sizes `a` (along u) and `b` (along v) and exponent
// `roundness` gives (2: an ellipse; larger: towards a rectangle).
section ring(const vector3& centre, const vector3& u, const vector3& v, float a, float b, int count,
             float roundness = 2.0f);
// The part of that section below `cut`, from one side round the bottom to the other: the open
// rows of a cockpit's tub.
std::vector<vector3> body_arc(float z, float bottom, float widest, float top, float half_width,
                              int count, float cut, float roundness = 2.0f);
// A body's cross-section at `z`: as wide as `half_width` at height `widest`, its keel at `bottom`
// and its top at `top`, rounder or squarer by `roundness`; `count` points, the first at the top.
section body_section(float z, float bottom, float widest, float top, float half_width, int count,
                     float roundness = 2.0f, float centre_x = 0.0f);

// A four-digit airfoil of `count` points a side: (along the chord from the leading edge, 0..1;
// height) pairs round the section from the trailing edge over the top and back under.
std::vector<vector2> airfoil(float thickness, float camber, int count);

// One mesh under construction: faces in materials and smoothing patches.
class shape {
 public:
  std::uint32_t add_material(const model::x_material& m);
  // A new smoothing patch: faces of one patch share their corners' normals.
  int new_patch() { return patches_++; }
  // One face whose front (cross(b - a, c - a)) looks outwards; degenerate faces are dropped.
  void triangle(const vector3& a, const vector3& b, const vector3& c, int patch,
                std::uint32_t material, const uv_map& uv);
  // The surface through the sections in order, each with the same number of points, closed at
  // both ends when `capped`; its faces look out of the enclosed volume.
  void loft(const std::vector<section>& sections, std::uint32_t material, const uv_map& uv,
            bool capped = true);
  // A thin sheet through open rows of points (a sail, a canopy's cloth, a cockpit's walls), seen
  // from both sides: its front in `material`, its back in `back`.
  void sheet(const std::vector<std::vector<vector3>>& rows, std::uint32_t material,
             const uv_map& uv, std::uint32_t back);
  // A sheet seen from outside only, its faces turned away from `inside`: glass that the eye
  // behind it looks through without drawing it again.
  void shell(const std::vector<std::vector<vector3>>& rows, std::uint32_t material,
             const uv_map& uv, const vector3& inside);
  // A surface of revolution about the axis through `base` along `axis`: (radius, height along
  // the axis) pairs from one end to the other, `sides` round.
  void revolve(const vector3& base, const vector3& axis, const std::vector<vector2>& profile,
               int sides, std::uint32_t material, const uv_map& uv, bool capped = true);
  // A tube of `sides` from `from` to `to` (struts, masts, lines, legs).
  void tube(const vector3& from, const vector3& to, float radius, int sides, std::uint32_t material,
            const uv_map& uv = no_uv);
  void box(const vector3& lo, const vector3& hi, std::uint32_t material, const uv_map& uv = no_uv);
  // An ellipsoid of the half sizes `radii` about `centre` (heads, limbs' joints, floats).
  void ellipsoid(const vector3& centre, const vector3& radii, int sides, std::uint32_t material,
                 const uv_map& uv = no_uv);
  // A flat disc of `sides` about `centre` facing along `axis`, seen from both sides.
  void disc(const vector3& centre, const vector3& axis, float radius, int sides,
            std::uint32_t material);
  std::size_t triangle_count() const { return faces_.size(); }
  bool empty() const { return faces_.empty(); }
  // The mesh, its normals averaged over each patch's faces at each position.
  model::x_mesh build(const std::string& name) const;

 private:
  struct corner {
    vector3 position;
    vector2 uv;
    int patch;
  };
  struct face {
    corner c[3];
    std::uint32_t material;
  };
  std::vector<model::x_material> materials_;
  std::vector<face> faces_;
  int patches_ = 0;
};

// A wing or tail surface, one side from its root outwards along +x (or -x), or upwards.
struct wing_plan {
  vector3 root;       // the leading edge at the root
  float span = 5.0f;  // root to tip
  float root_chord = 1.5f, tip_chord = 1.0f;
  float sweep = 0.0f;       // the tip's leading edge this far behind the root's
  float dihedral = 0.0f;    // radians, the tip raised
  float thickness = 0.12f;  // of the chord
  float camber = 0.02f;
  int side = 1;      // +1 out along +x, -1 along -x; 0 upwards (a fin)
  int stations = 4;  // sections from root to tip
  int points = 7;    // airfoil points a side
  // The part of the chord, from the leading edge, that this piece covers between two spans
  // (the rest is a control surface of its own); 1 over the whole span by default.
  struct cut {
    float from, to;  // spans from the root, 0..1
    float chord;     // part of the chord kept
  };
  std::vector<cut> cuts;
};
wing_plan wing(const vector3& root, float span, float root_chord, float tip_chord, float sweep,
               float dihedral, float thickness, float camber, int side = 1, int stations = 4,
               int points = 7);
// The wing's sections, root to tip.
std::vector<section> wing_sections(const wing_plan& w);
// Where the wing's leading edge and chord are at a span fraction (0 root, 1 tip).
struct wing_station {
  vector3 leading_edge;
  float chord;
};
wing_station station(const wing_plan& w, float fraction);
// A control surface behind the wing between two span fractions: its hinge on the part's frame
// origin at the middle of the hinge line, the surface built about it in `part`; returns the
// hinge's place in the wing's frame.
vector3 control_surface(shape& part, const wing_plan& w, float from, float to, float chord_part,
                        std::uint32_t material, const uv_map& uv);

// Blades about the origin turning about `axis` (the frame's z for propellers, y for rotors, x for
// tail rotors): `count` blades of `radius`, their chord tapering from `chord`, twisted.
void blades(shape& s, const vector3& axis, int count, float radius, float chord,
            std::uint32_t material, float hub_radius = 0.0f, float root_pitch = 0.6f);
// A wheel about `centre` rolling about x: its tyre and hub.
void wheel(shape& s, float radius, float width, std::uint32_t tyre, std::uint32_t hub,
           const vector3& centre = {});

// One frame of a model file: its name (empty for none), its place, its mesh and its children.
struct node {
  std::string name;
  math::matrix local = math::matrix_identity();
  shape mesh;
  std::vector<node> children;

  explicit node(std::string n = {}, const vector3& at = {});
  node& child(std::string n, const vector3& at = {});
  // The triangles of this frame and its children.
  std::size_t triangle_count() const;
};

// A key-framed motion of one frame: rotations about an axis by angles, positions, scales, each
// at its tick.
struct track {
  std::string frame;
  vector3 axis{1, 0, 0};
  std::vector<std::pair<std::uint32_t, float>> turns;
  std::vector<std::pair<std::uint32_t, vector3>> places;
  std::vector<std::pair<std::uint32_t, vector3>> scales;
};
struct animation_set {
  std::string name;
  std::vector<track> tracks;
};

// Writes the frames and animation sets as a text .x file through the program's writer. The file
// is written whole beside its place and then renamed over it, so a failed write leaves no part of
// it; on failure a line names the file. `ticks_per_second` 0 writes no tick rate.
bool write_model(const std::filesystem::path& path, const std::vector<node>& frames,
                 const std::vector<animation_set>& sets = {}, std::uint32_t ticks_per_second = 0);
// A turn of a frame about an axis through the angles, one every `step` ticks.
track turn(std::string frame, const vector3& axis, const std::vector<float>& angles,
           std::uint32_t step);

// A bone of a skinned model: its frame's name, its parent (an earlier bone; -1 for the root
// frame) and its place in the parent's frame.
struct bone {
  std::string name;
  int parent;
  vector3 at;
};
// The bones, by index, and weights a vertex (by its index and place) takes.
using bone_weights = std::vector<std::pair<int, float>>;
using weigh_fn = std::function<bone_weights(std::size_t vertex, const vector3& position)>;
// A skinned model: the mesh under a root frame of the bones, each vertex weighted by `weigh`,
// and the animation sets, whose tracks name bones.
bool write_skinned(const std::filesystem::path& path, const std::string& root_name,
                   const model::x_mesh& mesh, const std::vector<bone>& bones, const weigh_fn& weigh,
                   const std::vector<animation_set>& sets, std::uint32_t ticks_per_second = 30);
// The same for one mesh at the file's top level.
bool write_mesh(const std::filesystem::path& path, const model::x_mesh& mesh);
// Writes bytes the same way (whole, then renamed over the target).
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace model_kit
