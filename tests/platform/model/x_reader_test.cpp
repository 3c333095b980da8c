// The .x reader: the data-object tree of text files, templates declared in files, references,
// and malformed input that must fail with a reason.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"
#include "x_samples.h"

namespace platform::model {
namespace {

using samples::bytes;

// Looks at direct children only and returns the first match, or null when there is none. A
// reference matches by the name of the object it points to.
const x_object* child_named(const x_object& o, std::string_view name) {
  for (const x_child& c : o.children) {
    if (c.object->name == name) return c.object;
  }
  return nullptr;
}

TEST(XReader, ExposesObjectsWithTemplatesMembersAndChildren) {
  x_document doc;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(samples::two_material_mesh), doc, error)) << error;
  // The Tag template is a declaration and not an object, so the top level holds info, red and
  // sample, in file order.
  ASSERT_EQ(doc.top().size(), 3u);

  // The file's own template drives the reading of its object.
  const x_object& info = *doc.top()[0];
  EXPECT_EQ(info.type->name, "Tag");
  EXPECT_EQ(info.type->guid.data1, 0x6A1E41C0u);
  EXPECT_EQ(info.name, "info");
  ASSERT_NE(info.member("text"), nullptr);
  // A member gives the index of its first cell and a count, and the typed accessors take a cell
  // index. Later elements of an array are reached by adding to first.
  EXPECT_EQ(info.string_at(info.member("text")->first), "hello");
  const x_member_cells* values = info.member("values");
  ASSERT_NE(values, nullptr);
  // The length comes from the file: the template declares values[n] and the object sets n to 2.
  ASSERT_EQ(values->count, 2u);
  EXPECT_EQ(info.float_at(values->first), 1.5f);
  EXPECT_EQ(info.float_at(values->first + 1), -2.5f);
  EXPECT_EQ(info.member("missing"), nullptr);

  const x_object& mesh = *doc.top()[2];
  EXPECT_TRUE(mesh.is(x_id::mesh));
  // Vertices are flattened to their floats, so five vectors of three count as 15 and not as 5.
  EXPECT_EQ(mesh.member("vertices")->count, 15u);
  EXPECT_EQ(mesh.uint_at(mesh.member("nFaces")->first), 2u);
  ASSERT_EQ(mesh.children.size(), 4u);
  const x_object& list = *mesh.children[3].object;
  EXPECT_TRUE(list.is(x_id::mesh_material_list));
  ASSERT_EQ(list.children.size(), 2u);
  EXPECT_TRUE(list.children[0].is_reference);
  // The pointers are equal: a reference leads to the same object and not to a copy of it.
  EXPECT_EQ(list.children[0].object, doc.top()[1]);  // {red} is the top-level Material
  EXPECT_FALSE(list.children[1].is_reference);
  EXPECT_TRUE(list.children[1].object->is(x_id::material));
}

// The same frame is reached by name and by guid although it is nested inside root, and {later}
// names a frame declared only after the reference.
TEST(XReader, ResolvesReferencesByNameAndGuidAnywhereInTheFile) {
  const std::string_view text = R"(xof 0303txt 0032
Frame root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }
  Frame arm { <11111111-2222-3333-4444-555555555555> }
}
AnimationSet walk {
  Animation { {arm} AnimationKey { 2; 1; 0; 3; 1,2,3;;; } }
  Animation { { <11111111-2222-3333-4444-555555555555> } }
  Animation { {later} }
}
Frame later {}
)";
  x_document doc;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(text), doc, error)) << error;
  const x_object& root = *doc.top()[0];
  const x_object* arm = child_named(root, "arm");
  ASSERT_NE(arm, nullptr);
  // The last byte of the guid text ends up last in data4, which checks the byte order of the final
  // group.
  EXPECT_EQ(arm->guid.data4[7], 0x55);
  const x_object& set = *doc.top()[1];
  ASSERT_EQ(set.children.size(), 3u);
  EXPECT_EQ(set.children[0].object->children[0].object, arm);
  EXPECT_EQ(set.children[1].object->children[0].object, arm);
  // A forward reference: resolving names while the animations are being read would fail here.
  EXPECT_EQ(set.children[2].object->children[0].object, doc.top()[2]);

  const x_object& key = *set.children[0].object->children[1].object;
  EXPECT_TRUE(key.is(x_id::animation_key));
  // The key array nests a value array whose length is in the data, and all of it is laid out flat:
  // 2, 1, 0, 3, then 1, 2, 3. The last value is therefore cell 6.
  ASSERT_EQ(key.cells.size(), 7u);  // type, count, then time, value count, three values
  EXPECT_EQ(key.uint_at(0), 2u);
  EXPECT_EQ(key.float_at(6), 3.0f);

  const x_object& matrix = *root.children[0].object;
  EXPECT_TRUE(matrix.is(x_id::frame_transform_matrix));
  ASSERT_EQ(matrix.cells.size(), 16u);
  // Cell 12 starts the fourth row of the matrix, where the translation 5, 6, 7 is stored.
  EXPECT_EQ(matrix.float_at(12), 5.0f);
}

// The header also differs from the other samples: version 0302 and 64-bit reals. The values still
// come back as single-precision floats.
TEST(XReader, OptionalNamesSeparatorsAndNumberForms) {
  // No object names, no trailing separators, exponents, signs and integers for reals.
  const std::string_view text =
      "xof 0302txt 0064\n"
      "Vector{1e2 +2 -3.5e-1}  // trailing comment without a line end";
  x_document doc;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(text), doc, error)) << error;
  const x_object& v = *doc.top()[0];
  EXPECT_TRUE(v.name.empty());
  EXPECT_EQ(v.float_at(0), 100.0f);
  EXPECT_EQ(v.float_at(1), 2.0f);
  EXPECT_EQ(v.float_at(2), -0.35f);
}

// The file's Vector has two members where the standard one has three. The object must follow the
// file's, while the shared standard set must stay as it was for other documents.
TEST(XReader, FileTemplateShadowsStandardOneOfTheSameName) {
  const std::string_view text = R"(xof 0303txt 0032
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; }
Vector { 1; 2; }
)";
  x_document doc;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(text), doc, error)) << error;
  EXPECT_EQ(doc.top()[0]->cells.size(), 2u);
  // A Mesh still reads its vertices with the standard layout it was declared with.
  EXPECT_EQ(standard_x_templates().find("Vector")->members.size(), 3u);
}

// Binary files as other writers make them: single integer tokens, one list per member, and
// a string terminator written as a 32-bit word.
TEST(XReader, ReadsBinaryTokenVariants) {
  // The 16-byte header: magic, version, form and real size. The helpers below append tokens and
  // values to this same buffer, low byte first.
  std::vector<std::uint8_t> f = {'x', 'o', 'f', ' ', '0', '3', '0', '3',
                                 'b', 'i', 'n', ' ', '0', '0', '3', '2'};
  const auto u16 = [&](std::uint16_t v) {
    f.push_back(static_cast<std::uint8_t>(v));
    f.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Names (token 1) and strings (token 2) share one layout: the token, a 32-bit length, then the
  // characters with no terminator.
  const auto text = [&](std::uint16_t token, std::string_view s) {
    u16(token);
    u32(static_cast<std::uint32_t>(s.size()));
    f.insert(f.end(), s.begin(), s.end());
  };
  // A list of reals is token 7, a 32-bit count, then the bits of each float.
  const auto reals = [&](std::initializer_list<float> values) {
    u16(7);
    u32(static_cast<std::uint32_t>(values.size()));
    for (float v : values) u32(std::bit_cast<std::uint32_t>(v));
  };
  text(1, "Header");
  // Token 10 opens an object's data and token 11 closes it.
  u16(10);
  u16(3);  // one integer
  u32(1);
  u16(6);  // a list of two
  u32(2);
  u32(0);
  u32(7);
  u16(11);
  text(1, "TextureFilename");
  u16(10);
  text(2, "a.png");
  u32(20);  // ';' as a 32-bit word
  u16(11);
  text(1, "Vector");
  text(1, "v");
  u16(10);
  // One Vector split over a list of one and a list of two. The reader has to carry on across lists
  // until the template's three floats are filled.
  reals({1.0f});
  reals({2.0f, 3.0f});
  u16(11);

  x_document doc;
  std::string error;
  ASSERT_TRUE(parse_x(f, doc, error)) << error;
  ASSERT_EQ(doc.top().size(), 3u);
  // The single integer and the list of two join into the three cells of the Header.
  EXPECT_EQ(doc.top()[0]->cells, (std::vector<std::uint32_t>{1, 0, 7}));
  EXPECT_EQ(doc.top()[1]->string_at(0), "a.png");
  EXPECT_EQ(doc.top()[2]->name, "v");
  EXPECT_EQ(doc.top()[2]->float_at(2), 3.0f);

  // A list claiming more values than the file holds.
  f.resize(f.size() - 16);
  // The 16 bytes just cut off were the closing token (2), and the last list with its token (2),
  // count (4) and two floats (8). The new list takes that place and claims 4000 bytes of values
  // where only 10 bytes follow.
  u16(7);
  u32(1000);  // followed by two values only
  u32(0);
  u32(0);
  u16(11);
  EXPECT_FALSE(parse_x(f, doc, error));
  EXPECT_NE(error.find("list longer than the file"), std::string::npos) << error;
}

// One malformed file. The text is a std::string because many cases are put together from pieces.
struct bad_case {
  const char* what;
  std::string text;
  const char* reason;  // part of the error
};

// Builds frames nested to exactly the given depth: 2 gives Frame {Frame {}}. The limit is tested
// from both sides, with 65 here and 64 in the test that follows.
std::string nest_frames(int depth) {
  std::string s = "xof 0303txt 0032\n";
  for (int i = 0; i < depth; ++i) s += "Frame {";
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

TEST(XReader, MalformedFilesFailWithAReason) {
  // A valid header, so that the cases using it get past the header checks and fail in the part
  // they are about.
  const std::string head = "xof 0303txt 0032\n";
  // The cases go from the header through cut-off data, oversized counts, nesting and references to
  // child rules and template declarations. The huge type checks that a size hidden one template
  // down, a billion DWORDs inside Big, is still held against the data left.
  const bad_case cases[] = {
      {"not a .x file", "hello", "not a .x file"},
      {"unknown form", "xof 0303abc 0032", "unknown .x form"},
      {"unknown real size", "xof 0303txt 0016", "unknown real size"},
      {"cut short in data", head + "Mesh { 3; 0;0;0;, 1;0;0;", "expected a number"},
      {"cut short in children", head + "Frame a { Frame b {}", "not closed"},
      {"count larger than data", head + "Mesh { 1000000; 0;0;0;; 0;; }", "larger than the data"},
      {"member of a huge type",
       head + "template Big { <11111111-2222-3333-4444-555555555555> array DWORD a[1000000000]; }"
              "template Huge { <11111111-2222-3333-4444-555555555556> Big b; } Huge { 1; }",
       "larger than the data"},
      {"integer expected", head + "Header { 1.5; 0; 0; }", "expected an integer"},
      {"more data than template", head + "Header { 1; 0; 0; 7; }", "more data than"},
      {"over-long name", head + "Frame " + std::string(2000, 'a') + " {}", "name longer than"},
      {"over-long string", head + "TextureFilename { \"" + std::string(2000, 'x') + "\"; }",
       "over-long string"},
      {"deep nesting", nest_frames(65), "nested deeper than 64"},
      {"reference cycle", head + "Frame a { Frame b { {a} } }", "reference cycle"},
      {"self reference", head + "Frame a { {a} }", "reference cycle"},
      {"unresolved reference", head + "Frame a { {nobody} }", "unresolved reference to nobody"},
      {"unknown template", head + "Thing {}", "unknown template Thing"},
      {"child of a closed template", head + "Vector { 1;2;3; Frame {} }", "not allowed inside"},
      {"restricted child", head + "AnimationSet { Frame {} }", "not allowed inside"},
      {"template without guid", head + "template T { DWORD a; }", "guid"},
      {"array sized by a later member",
       head + "template T { <11111111-2222-3333-4444-555555555555> array DWORD a[n]; DWORD n; }",
       "is not a member"},
      {"unknown member type",
       head + "template T { <11111111-2222-3333-4444-555555555555> Nothing a; }",
       "unknown member type"},
  };
  for (const bad_case& c : cases) {
    x_document doc;
    std::string error;
    EXPECT_FALSE(parse_x(bytes(c.text), doc, error)) << c.what;
    // The part of the message is checked too, since a file refused for another reason would
    // otherwise pass unnoticed.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(XReader, NestingAtTheLimitIsRead) {
  x_document doc;
  std::string error;
  EXPECT_TRUE(parse_x(bytes(nest_frames(64)), doc, error)) << error;
}

TEST(XReader, ReferencesMayNotDeepenTheTreePastTheLimit) {
  // 40 nested frames referenced from 30 levels down: 70 levels once followed.
  std::string text = "xof 0303txt 0032\nFrame deep {";
  // The first loop completes deep as 40 frames and the second opens 30 more around the reference.
  // Both parts are under 64 as written, so only a depth check that follows references can refuse
  // the 30 + 40 levels.
  for (int i = 0; i < 39; ++i) text += "Frame {";
  text += std::string(40, '}') + "\n";
  for (int i = 0; i < 30; ++i) text += "Frame {";
  text += "{deep}" + std::string(30, '}');
  x_document doc;
  std::string error;
  EXPECT_FALSE(parse_x(bytes(text), doc, error));
  EXPECT_NE(error.find("through references"), std::string::npos) << error;
}

// The caller's limits replace the defaults: with a maximum of 3, the fourth frame is the one
// refused.
TEST(XReader, ObjectCountIsBounded) {
  x_limits limits;
  limits.max_objects = 3;
  x_document doc;
  std::string error;
  EXPECT_FALSE(
      parse_x(bytes("xof 0303txt 0032 Frame{} Frame{} Frame{} Frame{}"), doc, error, limits));
  EXPECT_NE(error.find("more than 3 objects"), std::string::npos) << error;
}

TEST(XReader, ErrorsNameTheLine) {
  x_document doc;
  std::string error;
  EXPECT_FALSE(parse_x(bytes("xof 0303txt 0032\nFrame a {\n\n  Oops {}\n}"), doc, error));
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
}

// A prefix of the binary or compressed form never reads as the whole file (it fails, or holds
// only the objects before the cut); damaged compressed data and overstated sizes are refused.
TEST(XReader, TruncatedAndDamagedBinaryAndCompressedFilesFail) {
  x_document source;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(samples::two_material_mesh), source, error)) << error;
  for (const bool compressed : {false, true}) {
    std::vector<std::uint8_t> file;
    x_write_options options;
    options.format = x_format::binary;
    options.compressed = compressed;
    ASSERT_TRUE(write_x(source, options, file, error)) << error;
    // Tries every shorter length, including zero bytes, so cuts inside the header, a count and a
    // value are all covered.
    for (std::size_t n = 0; n < file.size(); ++n) {
      x_document doc;
      const bool read = parse_x(x_bytes(file.data(), n), doc, error);
      // A cut exactly between two top-level objects leaves a valid but shorter binary file. Such a
      // read may succeed, but it must then return fewer objects than the source.
      EXPECT_TRUE(!read || doc.top().size() < source.top().size()) << "prefix " << n;
    }
    if (!compressed) continue;
    std::vector<std::uint8_t> damaged = file;
    // Starts past the headers and changes every seventh byte. An XOR with a nonzero value alters
    // each byte it touches.
    for (std::size_t i = 30; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
    x_document doc;
    EXPECT_FALSE(parse_x(damaged, doc, error));
    std::vector<std::uint8_t> huge = file;
    // These four bytes follow the 16-byte file header and hold a size. Set to 0xFFFFFFFF, it
    // claims almost 4 GiB and must be refused by the limit.
    huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
    EXPECT_FALSE(parse_x(huge, doc, error));
    EXPECT_NE(error.find("more than the limit"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace platform::model
