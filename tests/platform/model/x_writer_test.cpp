// The .x writer: documents read back unchanged in every form, templates declared in binary
// files, and what cannot be written is refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/model/x_document.h"
#include "platform/model/x_writer.h"
#include "x_samples.h"

namespace platform::model {
namespace {

using samples::bytes;

// Compares two trees object by object, descending only into owned children. A reference is
// compared by its target's name and not followed, so a shared object isn't compared again at every
// place that refers to it. Cells are raw 32-bit words, so floats must match to the bit.
void expect_same_tree(const x_object& a, const x_object& b) {
  EXPECT_EQ(a.type->name, b.type->name);
  EXPECT_EQ(a.type->guid, b.type->guid);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.guid, b.guid);
  EXPECT_EQ(a.cells, b.cells) << a.type->name << " " << a.name;
  EXPECT_EQ(a.strings, b.strings);
  // ASSERT leaves only this call when the counts differ. That is enough to keep the loop below
  // from indexing past the end of b's children.
  ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    EXPECT_EQ(a.children[i].is_reference, b.children[i].is_reference);
    if (a.children[i].is_reference) {
      EXPECT_EQ(a.children[i].object->name, b.children[i].object->name);
    } else {
      expect_same_tree(*a.children[i].object, *b.children[i].object);
    }
  }
}

// Frames, keys, a guid-only reference, signed values and a template of the file's own with a
// two-dimensional array.
constexpr std::string_view animated = R"(xof 0303txt 0032
template Grid {
 <0F8A3C11-9B2D-4E6F-8A7B-1C2D3E4F5061>
 SDWORD offset;
 array WORD cells[2][3];
 [Frame, <3D82AB44-62DA-11CF-AB39-0020AF71E433>]
}
AnimTicksPerSecond { 4800; }
Frame body {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; }
  Frame head { <0A0B0C0D-0E0F-1011-1213-141516171819> }
}
Grid g { -7; 1,2,3,4,5,6;; Frame inside {} }
AnimationSet walk {
  Animation {
    { <0A0B0C0D-0E0F-1011-1213-141516171819> }
    AnimationOptions { 1; 0; }
    AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 160; 4; 0.7071068,0,0.7071068,0;;; }
  }
  Animation { {body} AnimationKey { 2; 1; 0; 3; 0.5,-1e-3,1e+10;;; } }
}
)";

// Runs all eight combinations of form, real size and compression on one source document.
TEST(XWriter, DocumentsReadBackUnchangedInEveryForm) {
  x_document source;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(animated), source, error)) << error;
  for (const x_format format : {x_format::text, x_format::binary}) {
    for (const bool doubles : {false, true}) {
      for (const bool compressed : {false, true}) {
        // Adds the current combination to every failure message inside the loop, including those
        // from the recursive comparison.
        SCOPED_TRACE(testing::Message() << "binary " << (format == x_format::binary) << " doubles "
                                        << doubles << " compressed " << compressed);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(write_x(source, {format, doubles, compressed, false}, file, error)) << error;
        x_document back;
        ASSERT_TRUE(parse_x(file, back, error)) << error;
        // The file's own template is declared in the written file and drives its reading.
        ASSERT_EQ(back.templates().own().size(), 1u);
        // The second member is cells[2][3]. Both dimensions must survive as such, and not be
        // merged into one array of 6.
        EXPECT_EQ(back.templates().own()[0]->members[1].dimensions.size(), 2u);
        ASSERT_EQ(back.top().size(), source.top().size());
        for (std::size_t i = 0; i < source.top().size(); ++i) {
          expect_same_tree(*source.top()[i], *back.top()[i]);
        }
      }
    }
  }
}

TEST(XWriter, LargeCompressedFilesSpanSeveralBlocks) {
  // A mesh of a few thousand vertices is several 32 KiB blocks once written as text.
  x_document doc;
  // Cells are added by hand in the order of the template: the vertex count, the floats, the face
  // count, then each face as a corner count and its indices. Nothing here is parsed, so a wrong
  // order would show only when the file is written or read.
  x_object& mesh = doc.add_object(*standard_x_templates().find(x_id::mesh), "big");
  const std::uint32_t n = 6000;
  mesh.add_uint(n);
  // Gives 18000 floats that repeat after 977 values, most of them not exact in decimal. The text
  // form has to print enough digits to restore each one.
  for (std::uint32_t i = 0; i < n * 3; ++i) mesh.add_float(static_cast<float>(i % 977) * 0.37f);
  mesh.add_uint(n - 2);
  // A strip of 5998 triangles (i, i + 1, i + 2). The bound is written i + 2 < n so that the last
  // index stays at 5999.
  for (std::uint32_t i = 0; i + 2 < n; ++i) {
    for (std::uint32_t v : {3u, i, i + 1, i + 2}) mesh.add_uint(v);
  }
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(write_x(doc, {x_format::text, false, true, false}, file, error)) << error;
  x_document back;
  ASSERT_TRUE(parse_x(file, back, error)) << error;
  EXPECT_EQ(back.top()[0]->cells, mesh.cells);
}

TEST(XWriter, RefusesWhatCannotBeReadBack) {
  const x_template_set& standard = standard_x_templates();
  const struct {
    const char* what;
    // A plain function pointer is enough, because the lambdas capture nothing and get the document
    // and templates as arguments.
    void (*build)(x_document&, const x_template_set&);
  } cases[] = {
      {"name with a space",
       [](x_document& d, const x_template_set& s) {
         // In text the space would end the name after its first word.
         d.add_object(*s.find(x_id::frame), "two words");
       }},
      {"string with a quote",
       [](x_document& d, const x_template_set& s) {
         // The quote inside would end the string early when read back.
         d.add_object(*s.find(x_id::texture_filename), "").add_string("a\"b");
       }},
      {"cells missing",
       [](x_document& d, const x_template_set& s) {
         // A Vector needs three floats and gets one.
         d.add_object(*s.find("Vector"), "v").add_float(1.0f);
       }},
      {"cells left over",
       [](x_document& d, const x_template_set& s) {
         // The opposite case: Coords2d takes two floats, so the third belongs to no member.
         x_object& o = d.add_object(*s.find("Coords2d"), "c");
         for (int i = 0; i < 3; ++i) o.add_float(1.0f);
       }},
      {"reference to an unnamed object",
       [](x_document& d, const x_template_set& s) {
         // The target has neither a name nor a guid set, so the file would have nothing to refer
         // to it by. A frame with only a guid can be referenced, as the animated sample shows.
         x_object& target = d.add_object(*s.find(x_id::frame), "");
         d.add_reference(d.add_object(*s.find(x_id::frame), "f"), target);
       }},
  };
  for (const auto& c : cases) {
    x_document doc;
    c.build(doc, standard);
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_FALSE(write_x(doc, {}, file, error)) << c.what;
    // Any message will do here; only its presence is checked, not its wording.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace platform::model
