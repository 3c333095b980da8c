// The modelling kit: sections, lofts, revolutions, wings, blades and wheels as faces in smoothing
// patches; the mesh they build; and the frame trees written as .x files.
#include "model_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/model/x_document.h"
#include "platform/model/x_writer.h"

namespace model_kit {

namespace fs = std::filesystem;

namespace {

// |x|^e with the sign of x.
float signed_power(float x, float e) {
  // The root is taken of |x| because std::pow gives NaN for a negative base with a fractional
  // exponent.
  return std::copysign(std::pow(std::fabs(x), e), x);
}

// Two unit vectors across `axis`.
void across(const vector3& axis, vector3& u, vector3& v) {
  const vector3 a = math::vec3_normalize(axis);
  // The helper must not be nearly parallel to the axis, or the cross product would shrink towards
  // zero and have no direction. An upright axis, such as {0, 1, 0}, therefore takes x as its
  // helper.
  const vector3 helper = std::fabs(a.y) < 0.9f ? vector3{0, 1, 0} : vector3{1, 0, 0};
  u = math::vec3_normalize(math::cross(helper, a));
  // No normalising here: a and u are already perpendicular unit vectors, so their product has
  // length 1.
  v = math::cross(a, u);
}

vector3 centroid(const std::vector<vector3>& points) {
  vector3 c;
  for (const vector3& p : points) c += p;
  // The test for an empty list keeps 1/0 out of the result.
  return points.empty() ? c : c * (1.0f / static_cast<float>(points.size()));
}

// The id must be one of the standard templates, as the pointer that comes back is dereferenced
// unchecked.
const model::x_template& standard(const model::x_guid& id) {
  return *model::standard_x_templates().find(id);
}

}  // namespace

model::x_material paint(float r, float g, float b, float alpha, float gloss, std::string texture) {
  model::x_material m;
  m.material.diffuse = {r, g, b, alpha};
  m.material.specular = {gloss, gloss, gloss, 1.0f};
  // Gloss drives both the brightness and the tightness of the highlight: 0 gives black specular
  // with power 8, 0.5 gives power 28, and 1 gives white with power 48.
  m.material.power = 8.0f + 40.0f * gloss;
  m.texture_filename = std::move(texture);
  return m;
}

vector2 no_uv(const vector3&, const vector3&) {
  return {};
}

// A superellipse in the plane of u and v. Roundness 2 makes the exponent 1, a plain ellipse; 4
// makes it 0.5, so at 45 degrees the factor rises from 0.707 to 0.841 and the outline grows
// squarer. Roundness must not be 0. The first point is not repeated at the end; loft closes the
// ring itself.
section ring(const vector3& centre, const vector3& u, const vector3& v, float a, float b, int count,
             float roundness) {
  section s;
  const float e = 2.0f / roundness;
  for (int i = 0; i < count; ++i) {
    const float t = 2.0f * pi * static_cast<float>(i) / static_cast<float>(count);
    s.points.push_back(centre + u * (a * signed_power(std::cos(t), e)) +
                       v * (b * signed_power(std::sin(t), e)));
  }
  return s;
}

// The points start at the top, since cos 0 is 1, and go round through +x. Equal counts give
// matching points in every section, which is what loft joins.
section body_section(float z, float bottom, float widest, float top, float half_width, int count,
                     float roundness, float centre_x) {
  section s;
  const float e = 2.0f / roundness;
  for (int i = 0; i < count; ++i) {
    const float t = 2.0f * pi * static_cast<float>(i) / static_cast<float>(count);
    const float up = std::cos(t);
    // The halves above and below the widest line have their own heights. With bottom -1, widest 0
    // and top 2, the angle 0 lands at y = 2 and pi at y = -1, while x stays symmetrical.
    const float height = up >= 0.0f ? top - widest : widest - bottom;
    s.points.push_back({centre_x + half_width * signed_power(std::sin(t), e),
                        widest + height * signed_power(up, e), z});
  }
  return s;
}

std::vector<vector3> body_arc(float z, float bottom, float widest, float top, float half_width,
                              int count, float cut, float roundness) {
  // The angle from the top at which the section's height is `cut`.
  const float r = roundness / 2.0f;
  // This inverts the height formula of body_section: height goes with cos^(2 / roundness), so the
  // cosine is the relative height to the power roundness / 2. With bottom 0, widest 1, top 2, cut
  // 1.5 and roundness 2 it is acos(0.5), 60 degrees. Below the widest line the cosine is negative.
  // The clamp keeps a cut beyond top or bottom within the domain of acos.
  const float from =
      cut >= widest
          ? std::acos(std::pow(std::clamp((cut - widest) / (top - widest), 0.0f, 1.0f), r))
          : std::acos(-std::pow(std::clamp((widest - cut) / (widest - bottom), 0.0f, 1.0f), r));
  const float e = 2.0f / roundness;
  std::vector<vector3> row;
  for (int i = 0; i < count; ++i) {
    // The arc runs from the cut on one side, through the bottom at pi, to the cut on the other; 60
    // degrees gives 60 to 300. Both ends are included, hence count - 1, so count must be at least
    // 2. The row is open, unlike a section.
    const float t =
        from + (2.0f * pi - 2.0f * from) * static_cast<float>(i) / static_cast<float>(count - 1);
    const float up = std::cos(t);
    const float height = up >= 0.0f ? top - widest : widest - bottom;
    row.push_back(
        {half_width * signed_power(std::sin(t), e), widest + height * signed_power(up, e), z});
  }
  return row;
}

namespace {

// The NACA four-digit thickness formula. It gives half the thickness, to be added above and taken
// off below the camber line: t = 0.12 at x = 0.3 gives 0.06. The coefficients sum to 0 at x = 1,
// so the trailing edge closes to a point.
float airfoil_thickness(float x, float t) {
  return 5.0f * t *
         (0.2969f * std::sqrt(std::max(0.0f, x)) - 0.126f * x - 0.3516f * x * x +
          0.2843f * x * x * x - 0.1036f * x * x * x * x);
}

float camber_line(float x, float m) {
  constexpr float p = 0.4f;
  // Two parabolas that meet at their peak: at x = 0.4 both give m, and at x = 0 and x = 1 the line
  // is back at 0.
  return x < p ? m / (p * p) * (2.0f * p * x - x * x)
               : m / ((1.0f - p) * (1.0f - p)) * ((1.0f - 2.0f * p) + 2.0f * p * x - x * x);
}

// The airfoil between two places along its chord: upper from `to` forward to `from`, then lower
// from `from` back to `to`; 2 (count + 1) points, blunt where the thickness is not 0.
std::vector<vector2> airfoil_between(float thickness, float camber, int count, float from,
                                     float to) {
  std::vector<vector2> points;
  const auto at = [&](int i) {
    // Cosine spacing crowds the points towards both ends, where an airfoil curves or closes: for
    // count 4, k is 0, 0.146, 0.5, 0.854 and 1.
    const float k =
        0.5f * (1.0f - std::cos(pi * static_cast<float>(i) / static_cast<float>(count)));
    return from + (to - from) * k;
  };
  for (int i = count; i >= 0; --i) {
    const float x = at(i);
    points.push_back({x, camber_line(x, camber) + airfoil_thickness(x, thickness)});
  }
  // The place at `from` is listed again, at index count + 1 after index count. With `from` at 0
  // the two coincide at the nose; further back they are the upper and lower edges of the cut face.
  for (int i = 0; i <= count; ++i) {
    const float x = at(i);
    points.push_back({x, camber_line(x, camber) - airfoil_thickness(x, thickness)});
  }
  return points;
}

// The creases of an airfoil between `from` and `to`: the trailing edge always, the front only
// where it is cut.
std::vector<bool> airfoil_creases(int count, bool cut_front) {
  // The flags follow the point order of airfoil_between and need the same count. For count 4 there
  // are 10: 0 and 9 are the upper and lower trailing edge, 4 and 5 the upper and lower front.
  std::vector<bool> c(static_cast<std::size_t>(2 * (count + 1)), false);
  c.front() = c.back() = true;
  if (cut_front) c[static_cast<std::size_t>(count)] = c[static_cast<std::size_t>(count) + 1] = true;
  return c;
}

}  // namespace

std::vector<vector2> airfoil(float thickness, float camber, int count) {
  return airfoil_between(thickness, camber, count, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Faces

std::uint32_t shape::add_material(const model::x_material& m) {
  materials_.push_back(m);
  // Faces refer to their material by this index, so materials are only ever appended here.
  return static_cast<std::uint32_t>(materials_.size() - 1);
}

void shape::triangle(const vector3& a, const vector3& b, const vector3& c, int patch,
                     std::uint32_t material, const uv_map& uv) {
  const vector3 n = math::cross(b - a, c - a);
  // Faces without area are dropped, as they have no normal. Other shapes lean on this: a ring of
  // radius 0 in a loft collapses half of each quad beside it.
  if (math::length(n) < 1e-9f) return;
  // The uv map gets the flat normal of this face, not the smoothed one that build works out later,
  // so a map can choose its projection by face direction.
  const vector3 out = math::vec3_normalize(n);
  faces_.push_back(
      {{{a, uv(a, out), patch}, {b, uv(b, out), patch}, {c, uv(c, out), patch}}, material});
}

void shape::loft(const std::vector<section>& sections, std::uint32_t material, const uv_map& uv,
                 bool capped) {
  if (sections.size() < 2) return;
  // The first section sets the number of points and the creases for the whole loft; each later
  // section needs at least as many points, in matching order.
  const std::size_t n = sections.front().points.size();
  // Ring edges between creases form segments; the run after the last crease joins the first
  // segment unless the ring's first point is a crease itself.
  const std::vector<bool>& creases = sections.front().creases;
  // The crease list may be shorter than the ring or empty; points past its end count as smooth.
  const auto creased = [&](std::size_t j) { return j < creases.size() && creases[j]; };
  std::vector<int> segment(n, 0);
  int last = 0;
  // segment[j] belongs to the edge from point j to j + 1. With 8 points and creases at 2 and 5
  // this gives 0 0 1 1 1 2 2 2, and the next line turns the 2s into 0, because nothing separates
  // edge 7 from edge 0. With a crease at point 0 the last segment stays apart.
  for (std::size_t j = 1; j < n; ++j) segment[j] = last += creased(j) ? 1 : 0;
  if (!creased(0)) std::replace(segment.begin(), segment.end(), last, 0);

  struct raw {
    vector3 a, b, c;
    int patch;
  };
  // Faces are gathered first, since which way round they go is known only once all of them are
  // summed.
  std::vector<raw> faces;
  std::map<std::pair<int, int>, int> patches;
  // A patch is made the first time its run and segment meet. Later spans with the same pair share
  // it, which keeps the surface smooth lengthwise as well as around the ring.
  const auto patch_of = [&](int run, int seg) {
    const auto [it, added] = patches.try_emplace({run, seg}, 0);
    if (added) it->second = new_patch();
    return it->second;
  };
  int run = 0;
  for (std::size_t k = 0; k + 1 < sections.size(); ++k) {
    // A sharp section starts a new run, so normals are not averaged across it. The flags of the
    // first and last section have no effect, as there is no surface on both sides of them.
    if (k > 0 && sections[k].sharp) ++run;
    const std::vector<vector3>& p = sections[k].points;
    const std::vector<vector3>& q = sections[k + 1].points;
    for (std::size_t j = 0; j < n; ++j) {
      // The last point joins back to the first, which closes the ring.
      const std::size_t i = (j + 1) % n;
      const int patch = patch_of(run, segment[j]);
      faces.push_back({p[j], p[i], q[i], patch});
      faces.push_back({p[j], q[i], q[j], patch});
    }
  }
  if (capped) {
    for (const section* s : {&sections.front(), &sections.back()}) {
      const vector3 c = centroid(s->points);
      const int patch = new_patch();
      for (std::size_t j = 0; j < n; ++j)
        faces.push_back({c, s->points[j], s->points[(j + 1) % n], patch});
    }
  }
  // Outwards: the faces' signed volume about any point is positive.
  const vector3 o = centroid(sections.front().points);
  // The sign of the sum settles the winding for the whole loft, so callers may list sections from
  // either end and ring points in either direction.
  float volume = 0.0f;
  for (const raw& f : faces) volume += math::dot(math::cross(f.b - f.a, f.c - f.a), f.a - o);
  for (const raw& f : faces) {
    if (volume >= 0.0f) {
      triangle(f.a, f.b, f.c, f.patch, material, uv);
    } else {
      triangle(f.a, f.c, f.b, f.patch, material, uv);
    }
  }
}

void shape::sheet(const std::vector<std::vector<vector3>>& rows, std::uint32_t material,
                  const uv_map& uv, std::uint32_t back_material) {
  // Both sides share the same positions, and their normals are opposite. In one patch they would
  // cancel to zero when build adds them up, so each side has its own.
  const int front = new_patch(), back = new_patch();
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
    const std::vector<vector3>& p = rows[k];
    const std::vector<vector3>& q = rows[k + 1];
    // Rows are open strips, with no edge from last point to first. Where two rows differ in
    // length, the extra points of the longer one are left out.
    for (std::size_t j = 0; j + 1 < std::min(p.size(), q.size()); ++j) {
      triangle(p[j], p[j + 1], q[j + 1], front, material, uv);
      triangle(p[j], q[j + 1], q[j], front, material, uv);
      triangle(p[j], q[j + 1], p[j + 1], back, back_material, uv);
      triangle(p[j], q[j], q[j + 1], back, back_material, uv);
    }
  }
}

void shape::shell(const std::vector<std::vector<vector3>>& rows, std::uint32_t material,
                  const uv_map& uv, const vector3& inside) {
  // A single patch makes the whole shell smooth, with no creases.
  const int patch = new_patch();
  const auto outwards = [&](const vector3& a, const vector3& b, const vector3& c) {
    // Each triangle is turned on its own, away from `inside`, by comparing its normal with the
    // direction from that point to its centre. The point must therefore lie behind every face; the
    // order of rows and points does not matter.
    if (math::dot(math::cross(b - a, c - a), (a + b + c) * (1.0f / 3.0f) - inside) >= 0.0f) {
      triangle(a, b, c, patch, material, uv);
    } else {
      triangle(a, c, b, patch, material, uv);
    }
  };
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
    const std::vector<vector3>& p = rows[k];
    const std::vector<vector3>& q = rows[k + 1];
    for (std::size_t j = 0; j + 1 < std::min(p.size(), q.size()); ++j) {
      outwards(p[j], p[j + 1], q[j + 1]);
      outwards(p[j], q[j + 1], q[j]);
    }
  }
}

void shape::revolve(const vector3& base, const vector3& axis, const std::vector<vector2>& profile,
                    int sides, std::uint32_t material, const uv_map& uv, bool capped) {
  vector3 u, v;
  across(axis, u, v);
  const vector3 a = math::vec3_normalize(axis);
  std::vector<section> sections;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    // In the profile, x is the distance from the axis and y the distance along it from the base.
    section s = ring(base + a * profile[i].y, u, v, profile[i].x, profile[i].x, sides);
    // A corner of the profile turning by more than about 40 degrees is a crease.
    if (i > 0 && i + 1 < profile.size()) {
      const vector2 d0{profile[i].x - profile[i - 1].x, profile[i].y - profile[i - 1].y};
      const vector2 d1{profile[i + 1].x - profile[i].x, profile[i + 1].y - profile[i].y};
      const float l = std::hypot(d0.x, d0.y) * std::hypot(d1.x, d1.y);
      // 0.77 is the cosine of about 39.6 degrees, so a right-angled corner, with a cosine of 0, is
      // sharp. A repeated profile point makes l zero and counts as smooth, which avoids the
      // division.
      s.sharp = l > 0.0f && (d0.x * d1.x + d0.y * d1.y) / l < 0.77f;
    }
    sections.push_back(std::move(s));
  }
  loft(sections, material, uv, capped);
}

void shape::tube(const vector3& from, const vector3& to, float radius, int sides,
                 std::uint32_t material, const uv_map& uv) {
  const float length = math::length(to - from);
  // A tube without length has no direction to revolve about, so it adds nothing.
  if (length <= 0.0f) return;
  // The axis is passed at full length because revolve normalises it; the length is carried by the
  // profile.
  revolve(from, to - from, {{radius, 0.0f}, {radius, length}}, sides, material, uv);
}

void shape::ellipsoid(const vector3& centre, const vector3& radii, int sides,
                      std::uint32_t material, const uv_map& uv) {
  std::vector<section> sections;
  // The rings run from bottom to top in equal angles: 8 sides give 4 steps of 45 degrees. At least
  // 3 steps are kept so that few sides still leave two full rings between the poles.
  const int rings = std::max(3, sides / 2);
  // The poles are rings of one place each, so that the surface stays smooth across them.
  for (int i = 0; i <= rings; ++i) {
    const float a = pi * static_cast<float>(i) / static_cast<float>(rings);
    // The height uses -cos and the radii use sin, so with y radius 1 and 4 steps the heights are
    // -1, -0.707, 0, 0.707 and 1.
    sections.push_back(ring(centre + vector3{0, -radii.y * std::cos(a), 0}, {1, 0, 0}, {0, 0, 1},
                            radii.x * std::sin(a), radii.z * std::sin(a), sides));
  }
  loft(sections, material, uv, false);
}

void shape::box(const vector3& lo, const vector3& hi, std::uint32_t material, const uv_map& uv) {
  const vector3 c = (lo + hi) * 0.5f;
  const auto corner = [&](int i) {
    // The bits of the corner number choose the high side: 1 for x, 2 for y, 4 for z. Corner 5 is
    // high x, low y, high z.
    return vector3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
  };
  // Each row goes round the edge of one side, so that the diagonal from first to third corner
  // splits it properly. The rows do not all wind the same way; the test against the centre below
  // sorts that out.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    // A patch for each side keeps the box's edges hard.
    const int patch = new_patch();
    const vector3 p0 = corner(q[0]), p1 = corner(q[1]), p2 = corner(q[2]), p3 = corner(q[3]);
    const bool outwards = math::dot(math::cross(p1 - p0, p2 - p0), p0 - c) >= 0.0f;
    if (outwards) {
      triangle(p0, p1, p2, patch, material, uv);
      triangle(p0, p2, p3, patch, material, uv);
    } else {
      triangle(p0, p2, p1, patch, material, uv);
      triangle(p0, p3, p2, patch, material, uv);
    }
  }
}

void shape::disc(const vector3& centre, const vector3& axis, float radius, int sides,
                 std::uint32_t material) {
  vector3 u, v;
  across(axis, u, v);
  const section rim = ring(centre, u, v, radius, radius, sides);
  // As in sheet, the two sides lie in the same place and need separate patches so that their
  // normals do not cancel.
  const int front = new_patch(), back = new_patch();
  for (int i = 0; i < sides; ++i) {
    const vector3& p = rim.points[static_cast<std::size_t>(i)];
    const vector3& q = rim.points[static_cast<std::size_t>((i + 1) % sides)];
    triangle(centre, p, q, front, material, no_uv);
    triangle(centre, q, p, back, material, no_uv);
  }
}

model::x_mesh shape::build(const std::string& name) const {
  model::x_mesh m;
  m.name = name;
  // Only the materials its faces use, in their order: each is a draw of its own.
  const std::vector<model::x_material> all =
      materials_.empty() ? std::vector{paint(0.7f, 0.7f, 0.7f)} : materials_;
  std::vector<int> used(all.size(), -1);
  // First pass: 0 only marks a material as used. An index past the end is taken as the last
  // material, here and again when the attributes are written.
  for (const face& f : faces_) used[std::min<std::size_t>(f.material, all.size() - 1)] = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (used[i] < 0) continue;
    // The mark becomes the material's place in the mesh. With three materials and faces on the
    // first and third, `used` ends as 0, -1, 1.
    used[i] = static_cast<int>(m.materials.size());
    m.materials.push_back(all[i]);
  }
  using position_key = std::tuple<float, float, float, int>;
  using vertex_key = std::tuple<float, float, float, float, float, int>;
  // Normals are summed by position and patch, without the texture coordinates, so a texture seam
  // does not show in the shading while a patch border does.
  std::map<position_key, vector3> normals;
  for (const face& f : faces_) {
    const vector3 n =
        math::cross(f.c[1].position - f.c[0].position, f.c[2].position - f.c[0].position);
    for (const corner& c : f.c) {
      // The cross product is left unnormalised, so larger faces weigh more in the average.
      // Positions are matched exactly: corners that should be smoothed together must have equal
      // floats, not merely close ones.
      normals[{c.position.x, c.position.y, c.position.z, c.patch}] += n;
    }
  }
  std::map<vertex_key, std::uint16_t> index;
  for (const face& f : faces_) {
    for (const corner& c : f.c) {
      const vertex_key key{c.position.x, c.position.y, c.position.z, c.uv.x, c.uv.y, c.patch};
      // A vertex is shared only if position, texture coordinates and patch all agree. Its number
      // is the current vertex count, so it must be taken before the push below. Indices are 16
      // bits wide, which limits a mesh to 65536 distinct vertices.
      auto [it, added] = index.try_emplace(key, static_cast<std::uint16_t>(m.vertices.size()));
      if (added) {
        model::x_vertex v;
        v.position = c.position;
        v.normal =
            math::vec3_normalize(normals[{c.position.x, c.position.y, c.position.z, c.patch}]);
        v.texcoord = c.uv;
        m.vertices.push_back(v);
      }
      m.indices.push_back(it->second);
    }
    // One entry per triangle, in step with the three indices just added.
    m.attributes.push_back(
        static_cast<std::uint32_t>(used[std::min<std::size_t>(f.material, all.size() - 1)]));
  }
  m.has_normals = m.has_texcoords = true;
  return m;
}

// ---------------------------------------------------------------------------------------------
// Wings

wing_plan wing(const vector3& root, float span, float root_chord, float tip_chord, float sweep,
               float dihedral, float thickness, float camber, int side, int stations, int points) {
  // Sweep is a distance, how far the tip's leading edge lies behind the root's, while dihedral is
  // an angle in radians. Thickness and camber are fractions of the chord. Cuts are not set here;
  // they are added to the plan afterwards.
  wing_plan w;
  w.root = root;
  w.span = span;
  w.root_chord = root_chord;
  w.tip_chord = tip_chord;
  w.sweep = sweep;
  w.dihedral = dihedral;
  w.thickness = thickness;
  w.camber = camber;
  w.side = side;
  w.stations = stations;
  w.points = points;
  return w;
}

wing_station station(const wing_plan& w, float fraction) {
  const float along = w.span * fraction;
  vector3 le = w.root;
  // Side 0 is an upright fin: its span runs along y and dihedral is ignored. Otherwise side is 1
  // or -1 and mirrors the wing in x.
  if (w.side == 0) {
    le += vector3{0.0f, along, -w.sweep * fraction};
  } else {
    le += vector3{static_cast<float>(w.side) * along * std::cos(w.dihedral),
                  along * std::sin(w.dihedral), -w.sweep * fraction};
  }
  // Leading edge and chord change linearly. With span 4, sweep 1 and chords 2 and 1, fraction 0.5
  // lies 2 out and 0.5 back with a chord of 1.5.
  return {le, w.root_chord + (w.tip_chord - w.root_chord) * fraction};
}

namespace {

// The section of the wing at a span fraction over the chord from `from` to `to` (parts of it).
section wing_section(const wing_plan& w, float fraction, float from, float to) {
  const wing_station s = station(w, fraction);
  // The direction of thickness, perpendicular to the span: sideways for a fin, and tilted with the
  // dihedral for a wing.
  const vector3 up = w.side == 0 ? vector3{1, 0, 0}
                                 : vector3{-static_cast<float>(w.side) * std::sin(w.dihedral),
                                           std::cos(w.dihedral), 0.0f};
  // A fin is symmetrical, so its camber is dropped whatever the plan says.
  const float camber = w.side == 0 ? 0.0f : w.camber;
  section out;
  for (const vector2& p : airfoil_between(w.thickness, camber, w.points, from, to)) {
    // The chord runs towards -z. Points are fractions of the full chord even for a part of it, so
    // a wing and the surface cut from it follow the same outline.
    out.points.push_back(s.leading_edge + up * (p.y * s.chord) + vector3{0, 0, -p.x * s.chord});
  }
  // A section that starts behind the nose has a blunt front face, which needs creases at its
  // edges.
  out.creases = airfoil_creases(w.points, from > 0.0f);
  return out;
}

}  // namespace

std::vector<section> wing_sections(const wing_plan& w) {
  std::vector<float> breaks;
  for (int i = 0; i <= w.stations; ++i) {
    breaks.push_back(static_cast<float>(i) / static_cast<float>(w.stations));
  }
  // Cut ends become breaks too, so a section stands exactly where the chord changes.
  for (const wing_plan::cut& c : w.cuts) breaks.insert(breaks.end(), {c.from, c.to});
  std::sort(breaks.begin(), breaks.end());
  // Sorting has to come first, as std::unique compares neighbours only. A cut end that falls on a
  // station within 0.0001 is merged with it, which avoids a sliver between two almost equal
  // sections.
  breaks.erase(std::unique(breaks.begin(), breaks.end(),
                           [](float a, float b) { return std::fabs(a - b) < 1e-4f; }),
               breaks.end());
  // The part of the chord kept at a place: the first cut that covers it decides, and outside all
  // cuts it is the whole chord. It is asked at midpoints between breaks, so the exact ends of a
  // cut never come into question.
  const auto kept = [&](float at) {
    for (const wing_plan::cut& c : w.cuts)
      if (at > c.from && at < c.to) return c.chord;
    return 1.0f;
  };
  std::vector<section> out;
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    // -1 means there is no wing on that side, at the root or the tip.
    const float before = i > 0 ? kept(0.5f * (breaks[i - 1] + breaks[i])) : -1.0f;
    const float after = i + 1 < breaks.size() ? kept(0.5f * (breaks[i] + breaks[i + 1])) : -1.0f;
    // Where the kept chord changes, two sections stand at the same place and the loft between them
    // forms the wall at the cut's end. With 2 stations and a cut from 0.25 to 0.75 the breaks are
    // 0, 0.25, 0.5, 0.75 and 1, which give 7 sections. Both of a pair are sharp, so the wall is a
    // patch run of its own.
    const bool step = before >= 0.0f && after >= 0.0f && before != after;
    if (before >= 0.0f) {
      out.push_back(wing_section(w, breaks[i], 0.0f, before));
      out.back().sharp = step;
    }
    if (after >= 0.0f && (step || before < 0.0f)) {
      out.push_back(wing_section(w, breaks[i], 0.0f, after));
      out.back().sharp = step;
    }
  }
  return out;
}

vector3 control_surface(shape& part, const wing_plan& w, float from, float to, float chord_part,
                        std::uint32_t material, const uv_map& uv) {
  // A chord part of 0.25 puts the hinge at 0.75 of the chord. A cut in the wing over the same span
  // with chord 0.75 leaves just the room for it.
  const float hinge = 1.0f - chord_part;
  const wing_station mid = station(w, 0.5f * (from + to));
  const vector3 at = mid.leading_edge + vector3{0.0f, 0.0f, -hinge * mid.chord};
  std::vector<section> sections;
  for (const float f : {from, 0.5f * (from + to), to}) {
    section s = wing_section(w, f, hinge, 1.0f);
    // The points are made relative to the middle of the hinge, which is returned, so a frame
    // placed there turns the surface about its hinge.
    for (vector3& p : s.points) p -= at;
    sections.push_back(std::move(s));
  }
  // The map is given the position back in wing coordinates, so the texture runs on from the wing.
  // It captures locals by reference, which holds because loft uses it before this function
  // returns.
  const uv_map shifted = [&](const vector3& p, const vector3& n) { return uv(p + at, n); };
  part.loft(sections, material, shifted);
  return at;
}

// ---------------------------------------------------------------------------------------------
// Blades and wheels

void blades(shape& s, const vector3& axis, int count, float radius, float chord,
            std::uint32_t material, float hub_radius, float root_pitch) {
  vector3 u, v;
  across(axis, u, v);
  const vector3 a = math::vec3_normalize(axis);
  // The blades start at the hub, but no nearer the axis than 8 percent of the radius.
  const float root = std::max(hub_radius, 0.08f * radius);
  for (int b = 0; b < count; ++b) {
    const float phi = 2.0f * pi * static_cast<float>(b) / static_cast<float>(count);
    const vector3 out = u * std::cos(phi) + v * std::sin(phi);
    // The direction in which the blade's place advances around the axis; out, turn and a are
    // perpendicular to each other.
    const vector3 turn = math::cross(a, out);
    std::vector<section> sections;
    for (const float k : {0.0f, 0.35f, 0.7f, 1.0f}) {
      const float r = root + (radius - root) * k;
      // The chord tapers to 55 percent at the tip, and the last section is narrowed again by 0.6:
      // the four factors are 1, 0.8425, 0.685 and 0.33.
      const float c = chord * (1.0f - 0.45f * k) * (k == 1.0f ? 0.6f : 1.0f);
      // The tip keeps a quarter of the root's pitch.
      const float pitch = root_pitch * (1.0f - 0.75f * k);  // twisted: steeper at the root
      // The chord and thickness directions are turn and a rotated together by the pitch, so they
      // stay perpendicular.
      const vector3 along = turn * std::cos(pitch) + a * std::sin(pitch);
      const vector3 thick = a * std::cos(pitch) - turn * std::sin(pitch);
      section sec;
      for (const vector2& p : airfoil_between(0.12f, 0.03f, 4, 0.0f, 1.0f)) {
        // The offset 0.3 - x puts the twist line at 30 percent of the chord: the leading edge lies
        // 0.3 c ahead of it and the trailing edge 0.7 c behind.
        sec.points.push_back(out * r + along * ((0.3f - p.x) * c) + thick * (p.y * c));
      }
      sec.creases = airfoil_creases(4, false);
      sections.push_back(std::move(sec));
    }
    s.loft(sections, material, no_uv);
  }
}

void wheel(shape& s, float radius, float width, std::uint32_t tyre, std::uint32_t hub,
           const vector3& centre) {
  // Note that w is half the width. For radius 0.4 and width 0.2, w is 0.1 and the tyre meets the
  // hub at a radius of 0.22.
  const float w = 0.5f * width, inner = 0.55f * radius;
  const vector3 axis{1, 0, 0};
  // The tyre's outline begins and ends at the inner radius and is left open there, because the hub
  // fills the middle.
  s.revolve(centre, axis,
            {{inner, -0.8f * w},
             {0.8f * radius, -w},
             {radius, -0.55f * w},
             {radius, 0.55f * w},
             {0.8f * radius, w},
             {inner, 0.8f * w}},
            16, tyre, no_uv, false);
  // The hub's outline begins and ends on the axis, so it closes itself without caps. It reaches
  // 0.85 w to each side, a little less than the tyre's full w.
  s.revolve(centre, axis,
            {{0.0f, -0.85f * w},
             {0.3f * radius, -0.85f * w},
             {inner, -0.75f * w},
             {inner, 0.75f * w},
             {0.3f * radius, 0.85f * w},
             {0.0f, 0.85f * w}},
            12, hub, no_uv, false);
}

// ---------------------------------------------------------------------------------------------
// Frames and files

node::node(std::string n, const vector3& at) : name(std::move(n)) {
  // A new node is only moved, relative to its parent; a rotation or scale has to be set in `local`
  // afterwards.
  local = math::matrix_translation(at.x, at.y, at.z);
}

node& node::child(std::string n, const vector3& at) {
  children.emplace_back(std::move(n), at);
  // The reference lasts until another child is added to the same node, since the vector may then
  // move its elements.
  return children.back();
}

std::size_t node::triangle_count() const {
  std::size_t n = mesh.triangle_count();
  for (const node& c : children) n += c.triangle_count();
  return n;
}

namespace {

model::x_object& add_frames(model::x_document& doc, const node& n, model::x_object* parent,
                            std::map<std::string, model::x_object*>& named) {
  model::x_object& f = doc.add_object(standard(model::x_id::frame), n.name, parent);
  model::x_object& t = doc.add_object(standard(model::x_id::frame_transform_matrix), {}, &f);
  // The matrix is written row by row, so the translation is in floats 12 to 14.
  for (int i = 0; i < 16; ++i) t.add_float(n.local.m[i / 4][i % 4]);
  if (!n.mesh.empty()) model::add_x_mesh(doc, n.mesh.build({}), &f);
  // The first frame of a name wins, as emplace leaves an existing entry alone. Unnamed frames
  // cannot be animated, since tracks find their frames by name.
  if (!n.name.empty()) named.emplace(n.name, &f);
  for (const node& c : n.children) add_frames(doc, c, &f, named);
  return f;
}

// The frame's place at rest, for keys that leave it where it is.
vector3 place_of(const std::vector<node>& frames, const std::string& name) {
  for (const node& n : frames) {
    if (n.name == name) return {n.local.m[3][0], n.local.m[3][1], n.local.m[3][2]};
    const vector3 deeper = place_of(n.children, name);
    // A zero vector means not found, but also a frame resting at its parent's origin. With unique
    // names both come to the same: the search ends with zero.
    if (math::length(deeper) > 0.0f) return deeper;
  }
  return {};
}

void add_keys(model::x_document& doc, model::x_object& animation, std::uint32_t type,
              std::uint32_t values,
              const std::vector<std::pair<std::uint32_t, std::vector<float>>>& keys) {
  model::x_object& k = doc.add_object(standard(model::x_id::animation_key), {}, &animation);
  // The layout is the type, the number of keys, then for each key its tick, its number of values
  // and the values. The callers use type 0 for rotations, 1 for scales and 2 for positions;
  // `values` must match the length of every list.
  k.add_uint(type);
  k.add_uint(static_cast<std::uint32_t>(keys.size()));
  for (const auto& [tick, v] : keys) {
    k.add_uint(tick);
    k.add_uint(values);
    for (float f : v) k.add_float(f);
  }
}

}  // namespace

bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  // The bytes go to a file beside the target, which is renamed only when complete, so a failed
  // write leaves an earlier file at `path` as it was.
  const fs::path part = fs::path(path).concat(".part");
  bool ok = !error;
  if (ok) {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the stream is tested after it; a full disk may
    // show up only here.
    out.close();
    ok = static_cast<bool>(out);
  }
  if (ok) fs::rename(part, path, error);
  if (!ok || error) {
    fs::remove(part, error);
    std::fprintf(stderr, "world_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

namespace {

// The animation sets, each track's frame found among `named`; a track without positions keeps
// its frame where `place` says it rests.
bool add_sets(model::x_document& doc, const fs::path& path, const std::vector<animation_set>& sets,
              const std::map<std::string, model::x_object*>& named,
              const std::function<vector3(const std::string&)>& place) {
  for (const animation_set& set : sets) {
    model::x_object& s = doc.add_object(standard(model::x_id::animation_set), set.name);
    for (const track& t : set.tracks) {
      const auto target = named.find(t.frame);
      // An unknown frame fails the whole export, and as the callers write the document only after
      // this succeeds, no file is made.
      if (target == named.end()) {
        std::fprintf(stderr, "world_gen: %s: no frame %s\n", path.c_str(), t.frame.c_str());
        return false;
      }
      model::x_object& a = doc.add_object(standard(model::x_id::animation), {}, &s);
      doc.add_reference(a, *target->second);
      if (!t.turns.empty()) {
        // Stored as conjugates: a reader takes the conjugate of each stored rotation.
        std::vector<std::pair<std::uint32_t, std::vector<float>>> keys;
        const vector3 axis = math::vec3_normalize(t.axis);
        for (const auto& [tick, angle] : t.turns) {
          // The quaternion is written w first, with half the negated angle. A quarter turn about y
          // is stored as 0.707, 0, -0.707, 0.
          const float s = std::sin(-angle / 2.0f), c = std::cos(-angle / 2.0f);
          keys.push_back({tick, {c, axis.x * s, axis.y * s, axis.z * s}});
        }
        add_keys(doc, a, 0, 4, keys);
      }
      if (!t.scales.empty()) {
        std::vector<std::pair<std::uint32_t, std::vector<float>>> keys;
        for (const auto& [tick, v] : t.scales) keys.push_back({tick, {v.x, v.y, v.z}});
        add_keys(doc, a, 1, 3, keys);
      }
      // A position key always: the frame keeps its place whether a reader takes missing parts
      // from the frame or not.
      std::vector<std::pair<std::uint32_t, std::vector<float>>> keys;
      for (const auto& [tick, v] : t.places) keys.push_back({tick, {v.x, v.y, v.z}});
      // One key at tick 0 is enough to hold the frame still for the whole set.
      if (keys.empty()) {
        const vector3 p = place(t.frame);
        keys.push_back({0, {p.x, p.y, p.z}});
      }
      add_keys(doc, a, 2, 3, keys);
    }
  }
  return true;
}

bool write_document(const fs::path& path, const model::x_document& doc) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The document is encoded in memory first, so an encoding error never touches the disk.
  if (!model::write_x(doc, {}, bytes, error)) {
    std::fprintf(stderr, "world_gen: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write_file(path, bytes);
}

void add_ticks(model::x_document& doc, std::uint32_t ticks_per_second) {
  // Zero means that no rate is written at all.
  if (ticks_per_second > 0) {
    doc.add_object(standard(model::x_id::anim_ticks_per_second), {}).add_uint(ticks_per_second);
  }
}

}  // namespace

bool write_model(const fs::path& path, const std::vector<node>& frames,
                 const std::vector<animation_set>& sets, std::uint32_t ticks_per_second) {
  model::x_document doc;
  add_ticks(doc, ticks_per_second);
  std::map<std::string, model::x_object*> named;
  // Frames come before sets, because add_sets looks up its targets in the map filled here.
  for (const node& n : frames) add_frames(doc, n, nullptr, named);
  return add_sets(doc, path, sets, named,
                  [&](const std::string& name) { return place_of(frames, name); }) &&
         write_document(path, doc);
}

track turn(std::string frame, const vector3& axis, const std::vector<float>& angles,
           std::uint32_t step) {
  track t;
  t.frame = std::move(frame);
  t.axis = axis;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    // Angles are in radians and evenly spaced: three angles with step 10 fall on ticks 0, 10 and
    // 20.
    t.turns.push_back({static_cast<std::uint32_t>(i) * step, angles[i]});
  }
  return t;
}

bool write_skinned(const fs::path& path, const std::string& root_name, const model::x_mesh& mesh,
                   const std::vector<bone>& bones, const weigh_fn& weigh,
                   const std::vector<animation_set>& sets, std::uint32_t ticks_per_second) {
  model::x_document doc;
  add_ticks(doc, ticks_per_second);
  model::x_object& root = doc.add_object(standard(model::x_id::frame), root_name);
  {
    model::x_object& t = doc.add_object(standard(model::x_id::frame_transform_matrix), {}, &root);
    const math::matrix identity = math::matrix_identity();
    for (int i = 0; i < 16; ++i) t.add_float(identity.m[i / 4][i % 4]);
  }
  std::map<std::string, model::x_object*> named;
  std::map<std::string, vector3> rest;
  std::vector<model::x_object*> frames;
  std::vector<vector3> world_at;
  // Parents must come before their children in the list, since a child looks up its parent's frame
  // and place by index. A negative parent hangs the bone on the root; the converted index is then
  // not used.
  for (const bone& b : bones) {
    const auto parent = static_cast<std::size_t>(b.parent);
    model::x_object& f =
        doc.add_object(standard(model::x_id::frame), b.name, b.parent < 0 ? &root : frames[parent]);
    model::x_object& t = doc.add_object(standard(model::x_id::frame_transform_matrix), {}, &f);
    const math::matrix local = math::matrix_translation(b.at.x, b.at.y, b.at.z);
    for (int i = 0; i < 16; ++i) t.add_float(local.m[i / 4][i % 4]);
    frames.push_back(&f);
    named.emplace(b.name, &f);
    rest.emplace(b.name, b.at);
    // Adding the offsets gives the place in the mesh's space because bones at rest are only moved,
    // never turned, and the root is the identity.
    world_at.push_back(b.parent < 0 ? b.at : world_at[parent] + b.at);
  }
  model::x_object& m = model::add_x_mesh(doc, mesh, &root);

  std::vector<std::vector<std::uint32_t>> vertices(bones.size());
  std::vector<std::vector<float>> weights(bones.size());
  for (std::uint32_t i = 0; i < mesh.vertices.size(); ++i) {
    // Weights are asked for vertex by vertex but stored bone by bone, so they are sorted into
    // lists here. The two lists of a bone grow together, and each bone number returned must be
    // within `bones`.
    for (const auto& [b, w] : weigh(i, mesh.vertices[i].position)) {
      vertices[static_cast<std::size_t>(b)].push_back(i);
      weights[static_cast<std::size_t>(b)].push_back(w);
    }
  }
  model::x_object& header = doc.add_object(standard(model::x_id::skin_mesh_header), {}, &m);
  const auto count = static_cast<std::uint32_t>(bones.size());
  // The first value is the most bones that may hold one vertex, so `weigh` should give two at
  // most. The last is the number of bones and must match the weight objects that follow.
  for (std::uint32_t v : {2u, 2u * count, count}) header.add_uint(v);
  for (std::size_t b = 0; b < bones.size(); ++b) {
    // A bone without vertices still gets its object, with a count of 0, so the header's number
    // holds.
    model::x_object& w = doc.add_object(standard(model::x_id::skin_weights), {}, &m);
    w.add_string(bones[b].name);
    w.add_uint(static_cast<std::uint32_t>(vertices[b].size()));
    for (std::uint32_t v : vertices[b]) w.add_uint(v);
    for (float f : weights[b]) w.add_float(f);
    const vector3 p = world_at[b];
    // The offset takes a point from mesh space to bone space, undoing the bone's place at rest. A
    // bone at y = 1 with a child at -0.4 puts the child at 0.6, so its offset moves by -0.6, and
    // in the rest pose the mesh stays unchanged.
    const math::matrix offset = math::matrix_translation(-p.x, -p.y, -p.z);
    for (int i = 0; i < 16; ++i) w.add_float(offset.m[i / 4][i % 4]);
  }
  // rest.at cannot throw here: add_sets asks only for frames it has found in `named`, and both
  // maps hold the same bone names.
  return add_sets(doc, path, sets, named, [&](const std::string& name) { return rest.at(name); }) &&
         write_document(path, doc);
}

bool write_mesh(const fs::path& path, const model::x_mesh& mesh) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The mesh is written by itself, without the frames and animation sets of the other two writers.
  if (!model::write_x_mesh(mesh, {}, bytes, error)) {
    std::fprintf(stderr, "world_gen: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write_file(path, bytes);
}

}  // namespace model_kit
