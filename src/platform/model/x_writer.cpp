// Writing .x files: template declarations and data objects walked by their templates into a
// text or binary sink, then the header and, when asked, MSZIP compression.
#include "platform/model/x_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "platform/model/x_mesh.h"
#include "platform/model/x_reader_local.h"

namespace platform::model {

namespace {

// Turns a document of typed objects into .x bytes, and builds such a document from a mesh. write_x
// picks a text or binary sink and write_body drives one walker over it: template declarations
// first, then the top objects with their children nested inside. The walker reads each object's
// flat cells in the order its template's members give and checks names, strings and counts, while
// the sinks format what they are handed. Sinks carry state between calls, so begin_object, the
// values, end_data, the children and end_object must come in that order. The header goes in front
// once the body is complete, because a compressed file states the body's size there.
constexpr std::size_t max_name_length = 1024;

// Bytes from 0x80 up are accepted, so names in a multi-byte encoding pass. Spaces, quotes, braces,
// commas and semicolons are refused because they separate tokens in the text form.
bool is_name_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-' || c == '.' || c == '+';
}

// Names must read back as one name token in either form.
bool valid_name(std::string_view s) {
  if (s.empty() || s.size() > max_name_length) return false;
  // A name of dots alone would look like the "..." that marks an open template; "a.b" is fine.
  if (s.find_first_not_of('.') == std::string_view::npos) return false;
  for (char c : s) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

std::string guid_text(const x_guid& g) {
  // The text takes 36 characters, 32 hex digits and 4 dashes, plus the terminating zero, so 40
  // bytes hold it.
  char buf[40] = {};
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

// Gives no keyword for an object member; callers write the name of the member's own template
// instead.
const char* type_name(x_type t) {
  switch (t) {
    case x_type::word:
      return "WORD";
    case x_type::dword:
      return "DWORD";
    case x_type::sword:
      return "SWORD";
    case x_type::sdword:
      return "SDWORD";
    case x_type::char8:
      return "CHAR";
    case x_type::uchar8:
      return "UCHAR";
    case x_type::float32:
      return "FLOAT";
    case x_type::float64:
      return "DOUBLE";
    case x_type::string:
      return "STRING";
    case x_type::object:
      break;
  }
  return "";
}

// The binary counterpart of type_name. The 0 for an object member is no token and must not reach
// the output, so declare tests for that type first.
std::uint16_t type_token(x_type t) {
  switch (t) {
    case x_type::word:
      return x_token::word;
    case x_type::dword:
      return x_token::dword;
    case x_type::sword:
      return x_token::sword;
    case x_type::sdword:
      return x_token::sdword;
    case x_type::char8:
      return x_token::char_keyword;
    case x_type::uchar8:
      return x_token::uchar;
    case x_type::float32:
      return x_token::float_keyword;
    case x_type::float64:
      return x_token::double_keyword;
    case x_type::string:
      return x_token::lpstr;
    case x_type::object:
      break;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Text sink: one member per line, array elements of structures one per line, ';' after each
// member and ',' between array elements.

class text_sink {
 public:
  // The body starts by ending the header's line.
  text_sink(std::vector<std::uint8_t>& out, bool doubles) : out_(out), doubles_(doubles) {
    out_.push_back('\n');
  }

  void declare(const x_template& t) {
    put("template " + t.name + " {\n <" + guid_text(t.guid) + ">\n");
    for (const x_member& m : t.members) {
      put(m.dimensions.empty() ? " " : " array ");
      put(m.type == x_type::object ? m.object_type->name : type_name(m.type));
      put(" " + m.name);
      for (const x_dimension& d : m.dimensions) {
        // A dimension is either the index of another member of the same template, written by that
        // member's name, or a fixed size written as a number.
        put("[" + (d.member >= 0 ? t.members[d.member].name : std::to_string(d.size)) + "]");
      }
      put(";\n");
    }
    if (t.openness == x_openness::open) put(" [...]\n");
    if (t.openness == x_openness::restricted) {
      std::string list;
      // Names and guids share one comma-separated list, so the guid loop also looks at whether the
      // list is still empty before it adds a comma.
      for (const std::string& n : t.allowed_names) list += (list.empty() ? "" : ", ") + n;
      for (const x_guid& g : t.allowed_guids) {
        list += (list.empty() ? "<" : ", <") + guid_text(g) + ">";
      }
      put(" [" + list + "]\n");
    }
    put("}\n");
  }

  void begin_object(const x_object& o) {
    indent();
    put(o.type->name);
    if (!o.name.empty()) put(" " + o.name);
    put(" {\n");
    ++depth_;
    if (!o.guid.is_null()) {
      indent();
      put("<" + guid_text(o.guid) + ">\n");
    }
    at_line_start_ = true;
  }

  void end_object() {
    end_line();
    --depth_;
    indent();
    put("}\n");
  }

  // The name wins when the target has both; the guid is used only for a nameless target. The
  // walker has already refused a target with neither.
  void reference(const x_object& target) {
    indent();
    put(target.name.empty() ? "{ <" + guid_text(target.guid) + "> }\n"
                            : "{ " + target.name + " }\n");
  }

  void integer(std::uint32_t v, bool is_signed) {
    start_value();
    // The same 32 bits print differently by sign: 0xFFFFFFFF gives "-1" when signed and
    // "4294967295" otherwise. The cast is to 32 bits, so a negative SWORD must be sign-extended in
    // its cell to print as negative.
    put(is_signed ? std::to_string(static_cast<std::int32_t>(v)) : std::to_string(v));
  }

  void real(float f) {
    start_value();
    char buf[32] = {};
    // The shortest form that reads back to the same value, always with a decimal point:
    // some readers take "1" or "1e-05" for integers.
    const auto r = doubles_ ? std::to_chars(buf, buf + sizeof buf, static_cast<double>(f))
                            : std::to_chars(buf, buf + sizeof buf, f);
    const std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
    // Splits the digits at the exponent so that ".0" can go before it: "1e-05" has its mantissa
    // end at 1 and comes out as "1.0e-05". Without an 'e', find returns npos and min turns that
    // into the full length, so "1" becomes "1.0". Infinities and NaNs get no ".0".
    const std::size_t mantissa_end = std::min(digits.find('e'), digits.size());
    const bool finite = std::isfinite(f);
    out_.insert(out_.end(), digits.begin(), digits.begin() + mantissa_end);
    if (finite && digits.substr(0, mantissa_end).find('.') == std::string_view::npos) put(".0");
    out_.insert(out_.end(), digits.begin() + mantissa_end, digits.end());
  }

  void string(const std::string& s) {
    start_value();
    put("\"" + s + "\"");
  }

  void end_member() { out_.push_back(';'); }
  void separate_elements() { out_.push_back(','); }
  void end_line() {
    // Calling this twice adds no blank line, which lets the walker end a line after each member
    // and end_data and end_object ask for it again.
    if (!at_line_start_) out_.push_back('\n');
    at_line_start_ = true;
  }
  void end_data() { end_line(); }

 private:
  void put(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void indent() { out_.insert(out_.end(), depth_, ' '); }
  // Only the first value on a line is indented; array elements and structure fields that follow
  // are packed behind it.
  void start_value() {
    if (at_line_start_) indent();
    at_line_start_ = false;
  }

  std::vector<std::uint8_t>& out_;
  bool doubles_;
  std::size_t depth_ = 0;
  // True while nothing has been written on the current line by a value; begin_object, reference
  // and end_object rely on it when they indent on their own.
  bool at_line_start_ = true;
};

// ---------------------------------------------------------------------------------------------
// Binary sink: consecutive integers and reals go out as one list each.

class binary_sink {
 public:
  binary_sink(std::vector<std::uint8_t>& out, bool doubles) : out_(out), doubles_(doubles) {}

  void declare(const x_template& t) {
    token(x_token::template_keyword);
    name(t.name);
    token(x_token::obrace);
    guid(t.guid);
    for (const x_member& m : t.members) {
      if (!m.dimensions.empty()) token(x_token::array);
      if (m.type == x_type::object) {
        name(m.object_type->name);
      } else {
        token(type_token(m.type));
      }
      name(m.name);
      for (const x_dimension& d : m.dimensions) {
        token(x_token::obracket);
        if (d.member >= 0) {
          name(t.members[d.member].name);
        } else {
          // A fixed size is a single integer token with its value, not an integer list as used for
          // object data.
          token(x_token::integer);
          u32(d.size);
        }
        token(x_token::cbracket);
      }
      token(x_token::semicolon);
    }
    if (t.openness == x_openness::open) {
      token(x_token::obracket);
      for (int i = 0; i < 3; ++i) token(x_token::dot);
      token(x_token::cbracket);
    }
    if (t.openness == x_openness::restricted) {
      token(x_token::obracket);
      bool first = true;
      for (const std::string& n : t.allowed_names) {
        if (!first) token(x_token::comma);
        name(n);
        first = false;
      }
      for (const x_guid& g : t.allowed_guids) {
        if (!first) token(x_token::comma);
        guid(g);
        first = false;
      }
      token(x_token::cbracket);
    }
    token(x_token::cbrace);
  }

  void begin_object(const x_object& o) {
    name(o.type->name);
    if (!o.name.empty()) name(o.name);
    token(x_token::obrace);
    if (!o.guid.is_null()) guid(o.guid);
  }
  void end_object() { token(x_token::cbrace); }

  void reference(const x_object& target) {
    token(x_token::obrace);
    if (!target.name.empty()) {
      name(target.name);
    } else {
      guid(target.guid);
    }
    token(x_token::cbrace);
  }

  // The sign flag is not needed here, since the list stores the same 32 bits either way.
  void integer(std::uint32_t v, bool) { add(false, v); }
  void real(float f) { add(true, std::bit_cast<std::uint32_t>(f)); }

  void string(const std::string& s) {
    // Numbers gathered so far must go out before the string token, or they would land behind the
    // string and change the order of the members.
    flush();
    token(x_token::string);
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
    token(x_token::semicolon);  // the terminator, one token
  }

  // The separators of the text form have no tokens here; list counts and the template give a
  // reader the structure. Keeping these as empty methods lets the walker treat both sinks alike.
  void end_member() {}
  void separate_elements() {}
  void end_line() {}
  // Must run before a child, a reference or the closing brace is written, because those write
  // tokens straight to the output while the numbers still wait in the run.
  void end_data() { flush(); }

 private:
  void token(std::uint16_t id) {
    out_.push_back(static_cast<std::uint8_t>(id & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(id >> 8));
  }
  void u32(std::uint32_t v) {
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    std::memcpy(&out_[at], &v, 4);
  }
  void name(const std::string& s) {
    token(x_token::name);
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void guid(const x_guid& g) {
    token(x_token::guid);
    const std::size_t at = out_.size();
    out_.resize(at + 16);
    std::memcpy(&out_[at], &g.data1, 4);
    std::memcpy(&out_[at + 4], &g.data2, 2);
    std::memcpy(&out_[at + 6], &g.data3, 2);
    std::memcpy(&out_[at + 8], g.data4, 8);
  }

  void add(bool real, std::uint32_t bits) {
    // A change between integers and reals closes the run. The values 3, 1.0, 2.0, 7 thus become
    // three lists, with counts 1, 2 and 1, even when they belong to different members.
    if (!run_.empty() && run_real_ != real) flush();
    run_real_ = real;
    run_.push_back(bits);
  }

  void flush() {
    // An empty run writes nothing, so no list with count 0 appears for an object without numbers.
    if (run_.empty()) return;
    token(run_real_ ? x_token::float_list : x_token::integer_list);
    // The count is in elements, not bytes: three reals give 3 whether they take 12 bytes or, as
    // doubles, 24.
    u32(static_cast<std::uint32_t>(run_.size()));
    if (run_real_ && doubles_) {
      for (std::uint32_t bits : run_) {
        // The run keeps reals as 32-bit patterns; they are widened only here, so the wider form
        // adds size but no precision.
        const double d = std::bit_cast<float>(bits);
        const std::size_t at = out_.size();
        out_.resize(at + 8);
        std::memcpy(&out_[at], &d, 8);
      }
    } else {
      const std::size_t at = out_.size();
      out_.resize(at + run_.size() * 4);
      std::memcpy(&out_[at], run_.data(), run_.size() * 4);
    }
    run_.clear();
  }

  std::vector<std::uint8_t>& out_;
  bool doubles_;
  std::vector<std::uint32_t> run_;
  bool run_real_ = false;
};

// ---------------------------------------------------------------------------------------------
// The walk over templates and objects, common to both sinks.

template <class sink>
class walker {
 public:
  walker(sink& s, std::string& error) : sink_(s), error_(error) {}

  // Declares t after the templates its members use; standard templates only when asked.
  bool declare(const x_template& t, bool standard_too) {
    // Marking the template before visiting its members keeps each one from being declared twice
    // and ends the recursion if templates refer to each other in a circle.
    if (!declared_.insert(&t).second) return true;
    for (const x_member& m : t.members) {
      if (m.type == x_type::object && !declare(*m.object_type, standard_too)) return false;
    }
    // The test compares addresses, not just names, so a document's own template that shares a
    // standard name is still declared. It comes after the member loop, so templates used by a
    // skipped one are still visited.
    if (!standard_too && standard_x_templates().find(t.name) == &t) return true;
    if (!valid_name(t.name)) return fail("template name '" + t.name + "' cannot be written");
    for (const x_member& m : t.members) {
      if (!valid_name(m.name)) return fail("member name '" + m.name + "' cannot be written");
    }
    sink_.declare(t);
    return true;
  }

  // Writes one object and, by recursion, the children it owns. A reference child is written as a
  // name or guid only and is not entered, so references back to a parent cannot loop.
  bool object(const x_object& o) {
    if (!o.name.empty() && !valid_name(o.name)) {
      return fail("object name '" + o.name + "' cannot be written");
    }
    sink_.begin_object(o);
    std::size_t at = 0;
    if (!members(*o.type, o, at, true)) return false;
    // The template must use up the cells exactly. Too few fail earlier, inside element; leftovers
    // are caught here, since they would otherwise be dropped without notice.
    if (at != o.cells.size()) return fail(o.type->name + " holds more cells than its template");
    sink_.end_data();
    for (const x_child& c : o.children) {
      if (c.is_reference) {
        if (c.object->name.empty() && c.object->guid.is_null()) {
          return fail("reference to an object without name or guid");
        }
        if (!c.object->name.empty() && !valid_name(c.object->name)) {
          return fail("reference name '" + c.object->name + "' cannot be written");
        }
        sink_.reference(*c.object);
      } else if (!object(*c.object)) {
        return false;
      }
    }
    sink_.end_object();
    return true;
  }

 private:
  bool fail(const std::string& what) {
    error_ = what;
    return false;
  }

  // Walks one template's members over the object's cells. The position `at` is shared with nested
  // structures, so each call goes on where the last one stopped, while `values` is fresh per call
  // because dimensions refer to members of the same template. `top` is true only for the object's
  // own template and controls the line breaks.
  bool members(const x_template& t, const x_object& o, std::size_t& at, bool top) {
    std::uint32_t values[x_template_set::max_members] = {};
    for (std::size_t i = 0; i < t.members.size(); ++i) {
      const x_member& m = t.members[i];
      std::uint64_t count = 1;
      // Dimensions multiply: [2][3] gives 6 elements. A size taken from a member needs that member
      // to come earlier and be an integer without dimensions; otherwise its slot is still 0 and
      // the array is empty.
      for (const x_dimension& d : m.dimensions) count *= d.member >= 0 ? values[d.member] : d.size;
      if (m.dimensions.empty()) {
        // The value is noted before element moves `at` past the cell.
        if (is_integer(m.type) && at < o.cells.size()) values[i] = o.cells[at];
        if (!element(m, o, at)) return false;
      } else {
        // Stops a huge count from a cell before the loop starts. `at` never passes the number of
        // cells, so the subtraction cannot wrap. The exact shortage is found by element, cell by
        // cell.
        if (count > o.cells.size() - at + 1) return fail(t.name + " is short of cells");
        const bool one_per_line = top && m.type == x_type::object;
        for (std::uint64_t k = 0; k < count; ++k) {
          if (!element(m, o, at)) return false;
          if (k + 1 == count) break;
          sink_.separate_elements();
          if (one_per_line) sink_.end_line();
        }
      }
      // Also runs for an empty array, which is just ";" in text. Nested structures end their own
      // members first, so two vectors in an array read "1.0;2.0;3.0;,4.0;5.0;6.0;;": the comma
      // separates the elements and the last semicolon closes the array.
      sink_.end_member();
      if (top) sink_.end_line();
    }
    return true;
  }

  bool element(const x_member& m, const x_object& o, std::size_t& at) {
    if (m.type == x_type::object) return members(*m.object_type, o, at, false);
    if (at >= o.cells.size()) return fail(o.type->name + " is short of cells");
    // For a string member the cell is an index into the object's strings, not the text itself.
    const std::uint32_t cell = o.cells[at++];
    if (m.type == x_type::string) {
      if (cell >= o.strings.size()) return fail(o.type->name + " names a missing string");
      const std::string& s = o.strings[cell];
      // The text sink puts strings between quotes without escaping, so a quote inside would end
      // the string early. The limit holds for both forms, so whether a document can be written
      // does not depend on the format.
      if (s.size() > max_name_length || s.find('"') != std::string::npos) {
        return fail("string '" + s + "' cannot be written");
      }
      sink_.string(s);
    } else if (is_real(m.type)) {
      sink_.real(std::bit_cast<float>(cell));
    } else {
      sink_.integer(cell, m.type == x_type::sword || m.type == x_type::sdword);
    }
    return true;
  }

  sink& sink_;
  std::string& error_;
  std::unordered_set<const x_template*> declared_;
};

template <class sink>
bool write_body(const x_document& doc, const x_write_options& options, sink& s,
                std::string& error) {
  walker<sink> w(s, error);
  for (const auto& t : doc.templates().own()) {
    if (!w.declare(*t, options.declare_standard_templates)) return false;
  }
  if (options.declare_standard_templates) {
    // Every template the tree uses.
    std::vector<const x_object*> pending(doc.top().begin(), doc.top().end());
    while (!pending.empty()) {
      const x_object* o = pending.back();
      pending.pop_back();
      if (!w.declare(*o->type, true)) return false;
      for (const x_child& c : o->children) {
        if (!c.is_reference) pending.push_back(c.object);
      }
    }
  }
  for (const x_object* o : doc.top()) {
    if (!w.object(*o)) return false;
  }
  return true;
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool write_x(const x_document& doc, const x_write_options& options, std::vector<std::uint8_t>& out,
             std::string& error) {
  try {
    std::vector<std::uint8_t> body;
    bool ok = false;
    if (options.format == x_format::text) {
      text_sink s(body, options.doubles);
      ok = write_body(doc, options, s, error);
    } else {
      binary_sink s(body, options.doubles);
      ok = write_body(doc, options, s, error);
    }
    // A failed walk leaves `out` untouched, since the body is built apart. If compression fails
    // later, `out` already holds the header and must not be used.
    if (!ok) return false;
    const bool text = options.format == x_format::text;
    const char* form = options.compressed ? (text ? "tzip" : "bzip") : (text ? "txt " : "bin ");
    const std::string header = std::string("xof 0303") + form + (options.doubles ? "0064" : "0032");
    out.assign(header.begin(), header.end());
    if (!options.compressed) {
      out.insert(out.end(), body.begin(), body.end());
      return true;
    }
    // The size field has 32 bits and counts the header too, so the limit is lowered by 16. A body
    // of 1000 bytes is recorded as 1016.
    if (body.size() > 0xFFFFFFFFull - x_header_size) {
      error = "file too large to compress";
      return false;
    }
    append_u32(out, static_cast<std::uint32_t>(body.size() + x_header_size));
    return mszip_compress(body, out, error);
  } catch (const std::exception& e) {
    error = std::string("cannot write the file: ") + e.what();
    return false;
  }
}

// Adds the mesh and its optional parts as child objects, with cells in the exact order of the
// standard templates. Nothing is checked against the templates here; a wrong number of cells shows
// up only when the walker writes the object. `m` stays in use while children are added, so the
// document must keep its objects at fixed addresses.
x_object& add_x_mesh(x_document& doc, const x_mesh& mesh, x_object* parent) {
  const x_template_set& standard = standard_x_templates();
  const auto faces = static_cast<std::uint32_t>(mesh.face_count());
  const auto vertex_count = static_cast<std::uint32_t>(mesh.vertices.size());
  const auto add_faces = [&](x_object& o) {
    o.add_uint(faces);
    // Each triangle takes four cells, the corner count 3 and three indices; two faces give 1 + 2 *
    // 4 = 9 cells. The mesh needs three indices for each face.
    for (std::size_t f = 0; f < faces; ++f) {
      o.add_uint(3);
      for (int k = 0; k < 3; ++k) o.add_uint(mesh.indices[f * 3 + k]);
    }
  };

  x_object& m = doc.add_object(*standard.find(x_id::mesh), mesh.name, parent);
  m.add_uint(vertex_count);
  for (const x_vertex& v : mesh.vertices) {
    m.add_float(v.position.x);
    m.add_float(v.position.y);
    m.add_float(v.position.z);
  }
  add_faces(m);
  if (mesh.has_normals) {
    x_object& n = doc.add_object(*standard.find(x_id::mesh_normals), {}, &m);
    n.add_uint(vertex_count);
    for (const x_vertex& v : mesh.vertices) {
      n.add_float(v.normal.x);
      n.add_float(v.normal.y);
      n.add_float(v.normal.z);
    }
    // There is one normal per vertex, so the normals can use the same face indices as the
    // positions.
    add_faces(n);
  }
  if (mesh.has_texcoords) {
    x_object& t = doc.add_object(*standard.find(x_id::mesh_texture_coords), {}, &m);
    t.add_uint(vertex_count);
    for (const x_vertex& v : mesh.vertices) {
      t.add_float(v.texcoord.x);
      t.add_float(v.texcoord.y);
    }
  }
  if (mesh.has_colors) {
    x_object& c = doc.add_object(*standard.find(x_id::mesh_vertex_colors), {}, &m);
    c.add_uint(vertex_count);
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
      const gfx::argb argb = mesh.vertices[i].color;
      c.add_uint(i);
      // The shifts pick red, green, blue and then alpha out of the packed colour. 0x80FF0000 gives
      // 1.0, 0.0, 0.0 and about 0.502.
      for (int shift : {16, 8, 0, 24})
        c.add_float(static_cast<float>((argb >> shift) & 0xFF) / 255.0f);
    }
  }
  if (!mesh.materials.empty()) {
    x_object& list = doc.add_object(*standard.find(x_id::mesh_material_list), {}, &m);
    list.add_uint(static_cast<std::uint32_t>(mesh.materials.size()));
    list.add_uint(faces);
    // `attributes` must hold one entry per face to agree with the count just written; more or
    // fewer make the walk over this list fail.
    for (std::uint32_t a : mesh.attributes) list.add_uint(a);
    for (const x_material& xm : mesh.materials) {
      const gfx::material& mat = xm.material;
      x_object& o = doc.add_object(*standard.find(x_id::material), {}, &list);
      for (float f :
           {mat.diffuse.r, mat.diffuse.g, mat.diffuse.b, mat.diffuse.a, mat.power, mat.specular.r,
            mat.specular.g, mat.specular.b, mat.emissive.r, mat.emissive.g, mat.emissive.b}) {
        o.add_float(f);
      }
      // The texture name hangs below its material as a child object, and only when there is one.
      if (!xm.texture_filename.empty()) {
        doc.add_object(*standard.find(x_id::texture_filename), {}, &o)
            .add_string(xm.texture_filename);
      }
    }
  }
  return m;
}

bool write_x_mesh(const x_mesh& mesh, const x_write_options& options,
                  std::vector<std::uint8_t>& out, std::string& error) {
  x_document doc;
  add_x_mesh(doc, mesh);
  return write_x(doc, options, out, error);
}

}  // namespace platform::model
