// The data-object tree of a .x file: templates, data objects with their member data, children
// and resolved references. The hierarchy and animation loaders walk it; the mesh builder
// (x_mesh.h) and the writer (x_writer.h) work on it too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::model {

struct x_guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};

  friend bool operator==(const x_guid&, const x_guid&) = default;
  bool is_null() const { return *this == x_guid{}; }
};

// Member types a template may declare. Every integer kind is held in one 32-bit cell, every
// float kind as a 32-bit float, strings as an index into the object's string table.
enum class x_type : std::uint8_t {
  word,
  dword,
  sword,
  sdword,
  char8,
  uchar8,  // integers
  float32,
  float64,  // reals
  string,   // STRING, CSTRING, UNICODE
  object,   // a member of another template's type
};

constexpr bool is_integer(x_type t) {
  return t <= x_type::uchar8;
}
constexpr bool is_real(x_type t) {
  return t == x_type::float32 || t == x_type::float64;
}

struct x_template;

// One array dimension: a constant, or the value of an earlier integer member of the same
// template (`member` >= 0).
struct x_dimension {
  std::uint32_t size = 0;
  int member = -1;
};

struct x_member {
  std::string name;
  x_type type = x_type::dword;
  const x_template* object_type = nullptr;  // for x_type::object
  std::vector<x_dimension> dimensions;      // empty: a single value
};

// Which child objects a template allows: none, any, or those of the listed templates.
enum class x_openness : std::uint8_t { closed, open, restricted };

struct x_template {
  std::string name;
  x_guid guid;
  std::vector<x_member> members;
  x_openness openness = x_openness::closed;
  std::vector<std::string> allowed_names;  // restricted: by name or by guid
  std::vector<x_guid> allowed_guids;

  // Filled when the template is added to a set: cells every instance has at least, the
  // nesting depth of member types, and the two shapes whose arrays are read without walking
  // the members: a fixed run of cells of one kind (all integers or all reals), and a count
  // followed by that many values.
  std::uint32_t min_cells = 0;
  std::uint32_t depth = 1;
  std::uint32_t flat_cells = 0;  // 0: not flat
  bool flat_real = false;
  // An instance is an integer count n and then n integers or reals (a face, a key's values).
  bool counted_run = false;
  bool counted_real = false;

  bool allows_child(const x_template& child) const;
};

// Where one top-level member of an object lies in its cells.
struct x_member_cells {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct x_object;

struct x_child {
  x_object* object = nullptr;
  bool is_reference = false;  // {Name} or {<guid>}: an object defined elsewhere in the file
};

struct x_object {
  const x_template* type = nullptr;
  std::string name;
  x_guid guid;  // the instance's own id, null when the file gives none
  std::vector<std::uint32_t> cells;
  std::vector<std::string> strings;
  std::vector<x_member_cells> members;  // one per template member, filled by the reader
  std::vector<x_child> children;

  bool is(const x_guid& template_id) const { return type && type->guid == template_id; }
  // The cells of the top-level member of that name, or null.
  const x_member_cells* member(std::string_view member_name) const;
  std::uint32_t uint_at(std::size_t cell) const { return cells[cell]; }
  float float_at(std::size_t cell) const;
  const std::string& string_at(std::size_t cell) const { return strings[cells[cell]]; }

  void add_uint(std::uint32_t v) { cells.push_back(v); }
  void add_float(float v);
  void add_string(std::string s);
};

// Bounds on untrusted input.
struct x_limits {
  std::uint32_t max_token_length = 1024;  // names, strings, numbers
  std::uint32_t max_depth = 64;           // nesting of objects, also through references
  std::uint32_t max_objects = 1u << 20;   // data objects in one file
  std::uint64_t max_decompressed_bytes = 256ull << 20;
};

// Hashing that lets maps keyed by std::string be searched with a string_view.
struct x_name_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A set of templates found by name and by guid; the standard set is its parent.
class x_template_set {
 public:
  explicit x_template_set(const x_template_set* parent = nullptr) : parent_(parent) {}
  const x_template* find(std::string_view name) const;
  const x_template* find(const x_guid& guid) const;
  // Adds a template whose member types are already known to the set; a template of the same
  // name shadows an earlier one. Returns null with a reason when the declaration is invalid.
  static constexpr std::size_t max_members = 128;
  const x_template* add(x_template t, const x_limits& limits, std::string& error);
  const std::vector<std::unique_ptr<x_template>>& own() const { return own_; }

 private:
  const x_template_set* parent_;
  std::vector<std::unique_ptr<x_template>> own_;
  std::unordered_map<std::string, const x_template*, x_name_hash, std::equal_to<>> by_name_;
};

// The standard templates (Header, Vector, Mesh, Frame, AnimationSet, SkinWeights, ...).
const x_template_set& standard_x_templates();

// The ids of the standard templates the loaders look for.
namespace x_id {
inline constexpr x_guid header{
    0x3D82AB43, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
inline constexpr x_guid mesh{
    0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
inline constexpr x_guid frame{
    0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
inline constexpr x_guid material{
    0x3D82AB4D, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
inline constexpr x_guid animation{
    0x3D82AB4F, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
inline constexpr x_guid animation_set{
    0x3D82AB50, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
inline constexpr x_guid frame_transform_matrix{
    0xF6F23F41, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid mesh_texture_coords{
    0xF6F23F40, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid mesh_material_list{
    0xF6F23F42, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid mesh_normals{
    0xF6F23F43, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid mesh_vertex_colors{
    0x1630B821, 0x7842, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid texture_filename{
    0xA42790E1, 0x7810, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid animation_key{
    0x10DD46A8, 0x775B, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid animation_options{
    0xE2BF56C0, 0x840F, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
inline constexpr x_guid skin_mesh_header{
    0x3CF169CE, 0xFF7C, 0x44AB, {0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2}};
inline constexpr x_guid skin_weights{
    0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB}};
inline constexpr x_guid vertex_duplication_indices{
    0xB8D65549, 0xD7C9, 0x4995, {0x89, 0xCF, 0x53, 0xA9, 0xA8, 0xB0, 0x31, 0xE3}};
inline constexpr x_guid anim_ticks_per_second{
    0x9E415A43, 0x7BA6, 0x4A73, {0x87, 0x43, 0xB7, 0x3D, 0x47, 0xE8, 0x84, 0x76}};
}  // namespace x_id

// A parsed file, or a tree built for writing. Objects live as long as the document; it can be
// moved but not copied, so pointers into it stay valid.
class x_document {
 public:
  x_document() = default;
  x_document(x_document&&) = default;
  x_document& operator=(x_document&&) = default;
  x_document(const x_document&) = delete;
  x_document& operator=(const x_document&) = delete;

  // Top-level data objects in file order.
  const std::vector<x_object*>& top() const { return top_; }
  // The standard templates plus those declared in the file (or added for writing).
  const x_template_set& templates() const { return *templates_; }
  x_template_set& templates() { return *templates_; }
  std::size_t object_count() const { return objects_.size(); }

  // Building: a new object under `parent` (or at the top level), and a reference child.
  x_object& add_object(const x_template& type, std::string_view name, x_object* parent = nullptr);
  void add_reference(x_object& parent, x_object& target);

 private:
  std::unique_ptr<x_template_set> templates_ =
      std::make_unique<x_template_set>(&standard_x_templates());
  std::vector<std::unique_ptr<x_object>> objects_;
  std::vector<x_object*> top_;
};

using x_bytes = std::span<const std::uint8_t>;

// Reads a .x file in text, binary (32- or 64-bit reals) or MSZIP-compressed form. On failure
// returns false with a reason (and the line or offset) in `error`; `out` is then unspecified.
bool parse_x(x_bytes file, x_document& out, std::string& error, const x_limits& limits = {});

}  // namespace platform::model
