// Templates and data objects of a .x document: template sets with their derived layout
// facts, member look-up on objects, and building a document for writing.
#include "platform/model/x_document.h"

#include <algorithm>
#include <bit>

namespace platform::model {

// The two lists count only for a restricted template, and a match in either one is enough.
bool x_template::allows_child(const x_template& child) const {
  switch (openness) {
    case x_openness::closed:
      return false;
    case x_openness::open:
      return true;
    case x_openness::restricted:
      break;
  }
  return std::find(allowed_names.begin(), allowed_names.end(), child.name) != allowed_names.end() ||
         std::find(allowed_guids.begin(), allowed_guids.end(), child.guid) != allowed_guids.end();
}

// Members are paired with the template's by index, so differing counts make every look-up return
// null. Objects from add_object are in that state until their members are filled in.
const x_member_cells* x_object::member(std::string_view member_name) const {
  if (!type || members.size() != type->members.size()) return nullptr;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (type->members[i].name == member_name) return &members[i];
  }
  return nullptr;
}

// Cells are raw 32-bit words, so 1.0f is held as 0x3F800000. The caller must know that the cell
// exists and holds a float.
float x_object::float_at(std::size_t cell) const {
  return std::bit_cast<float>(cells[cell]);
}

void x_object::add_float(float v) {
  cells.push_back(std::bit_cast<std::uint32_t>(v));
}

// A string takes one cell, which holds its index in strings. The size is therefore read before the
// push: the first string gets 0, the second 1.
void x_object::add_string(std::string s) {
  cells.push_back(static_cast<std::uint32_t>(strings.size()));
  strings.push_back(std::move(s));
}

// The set's own templates come before the parent's, so a local one hides a parent's of the same
// name.
const x_template* x_template_set::find(std::string_view name) const {
  const auto it = by_name_.find(name);
  if (it != by_name_.end()) return it->second;
  return parent_ ? parent_->find(name) : nullptr;
}

const x_template* x_template_set::find(const x_guid& guid) const {
  // Searched from the newest back, so a GUID added twice finds the later template, as by_name_
  // does for names.
  for (auto it = own_.rbegin(); it != own_.rend(); ++it) {
    if ((*it)->guid == guid) return it->get();
  }
  return parent_ ? parent_->find(guid) : nullptr;
}

namespace {

constexpr std::uint64_t cell_cap = 0xFFFFFFFFull;

// The test divides before multiplying, so the product can't wrap. For 0x10000 times 0x10000, the
// cap divided by b is 0xFFFF, which a exceeds, so the cap is returned. The zero test also keeps
// the division valid.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > cell_cap / b ? cell_cap : a * b;
}

// Fills min_cells, depth and the flat-run facts from the members.
bool derive_layout(x_template& t, const x_limits& limits, std::string& error) {
  if (t.members.size() > x_template_set::max_members) {
    error = "template " + t.name + " has more than " + std::to_string(x_template_set::max_members) +
            " members";
    return false;
  }
  std::uint64_t min_cells = 0;
  std::uint32_t depth = 1;
  bool flat = true;
  bool any_real = false, any_integer = false;
  for (std::size_t i = 0; i < t.members.size(); ++i) {
    const x_member& m = t.members[i];
    std::uint64_t element_cells = 1;
    if (m.type == x_type::object) {
      if (!m.object_type) {
        error = "member " + m.name + " of template " + t.name + " has no type";
        return false;
      }
      // Uses the nested template's derived values, so that one must have been through
      // derive_layout first.
      element_cells = m.object_type->min_cells;
      depth = std::max(depth, m.object_type->depth + 1);
      if (m.object_type->flat_cells == 0) {
        flat = false;
      } else {
        (m.object_type->flat_real ? any_real : any_integer) = true;
      }
    } else if (m.type == x_type::string) {
      flat = false;
    } else {
      (is_real(m.type) ? any_real : any_integer) = true;
    }
    std::uint64_t count = 1;
    for (const x_dimension& d : m.dimensions) {
      if (d.member >= 0) {
        // The count has to be a single integer stored before the array, so that it is known by the
        // time the array is reached.
        const bool valid = static_cast<std::size_t>(d.member) < i &&
                           is_integer(t.members[d.member].type) &&
                           t.members[d.member].dimensions.empty();
        if (!valid) {
          error = "array " + m.name + " of template " + t.name +
                  " is sized by a member that is not an earlier integer";
          return false;
        }
        // Later fixed dimensions multiply this zero and leave it zero, so the array adds nothing
        // to the minimum.
        count = 0;  // unknown until read
        flat = false;
      } else {
        count = saturating_mul(count, d.size);
      }
    }
    // Both terms are at most the cap, so the 64-bit sum can't overflow before it is cut back.
    min_cells = std::min(cell_cap, min_cells + saturating_mul(count, element_cells));
  }
  if (depth > limits.max_depth) {
    error = "template " + t.name + " nests member types deeper than " +
            std::to_string(limits.max_depth);
    return false;
  }
  t.min_cells = static_cast<std::uint32_t>(min_cells);
  t.depth = depth;
  // A flat run needs exactly one kind of cell. Three reals give flat_cells 3 with flat_real set; a
  // real next to an integer, or no members at all, gives 0.
  const bool one_kind = any_real != any_integer;
  t.flat_cells = flat && one_kind ? t.min_cells : 0;
  t.flat_real = any_real;
  // An integer followed by a one-dimensional array of that length, such as n and then n reals, is
  // not flat because its size varies, so it gets flags of its own.
  if (t.members.size() == 2) {
    const x_member& n = t.members[0];
    const x_member& run = t.members[1];
    t.counted_run = is_integer(n.type) && n.dimensions.empty() && run.dimensions.size() == 1 &&
                    run.dimensions[0].member == 0 && (is_integer(run.type) || is_real(run.type));
    t.counted_real = is_real(run.type);
  }
  return true;
}

}  // namespace

// The layout is derived before anything is stored, so a failure leaves the set unchanged.
// Templates are held by unique_ptr, so their addresses survive growth of own_, and one replaced
// under its name stays alive for objects that point to it.
const x_template* x_template_set::add(x_template t, const x_limits& limits, std::string& error) {
  if (!derive_layout(t, limits, error)) return nullptr;
  own_.push_back(std::make_unique<x_template>(std::move(t)));
  const x_template* added = own_.back().get();
  by_name_[added->name] = added;
  return added;
}

// The document owns the object, while the parent or the top list holds a plain pointer. The
// returned reference stays valid as more objects are added. The template is kept by address, so it
// must outlive the object.
x_object& x_document::add_object(const x_template& type, std::string_view name, x_object* parent) {
  objects_.push_back(std::make_unique<x_object>());
  x_object& o = *objects_.back();
  o.type = &type;
  o.name = name;
  if (parent) {
    parent->children.push_back({&o, false});
  } else {
    top_.push_back(&o);
  }
  return o;
}

// The true flag marks a link to an object that lives elsewhere, where add_object passes false for
// a nested one.
void x_document::add_reference(x_object& parent, x_object& target) {
  parent.children.push_back({&target, true});
}

}  // namespace platform::model
