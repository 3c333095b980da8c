// Frame hierarchies through the allocator, skin weights, blended meshes and CPU skinning.
#include "platform/model/x_hierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/math/math.h"
#include "x_figures.h"
#include "x_samples.h"

namespace platform::model {
namespace {

using samples::bytes;

// Counts what it makes and frees, so leaks and double frees show.
class counting_allocator : public basic_allocate_hierarchy {
 public:
  // The count goes up here and down in destroy_frame, with the base class doing the real work.
  // After a load and its cleanup, a count above zero means a leak and one below zero a double
  // free.
  bool create_frame(std::string_view name, hierarchy_frame*& out) override {
    ++frames;
    return basic_allocate_hierarchy::create_frame(name, out);
  }
  bool create_mesh_container(mesh_container_data& data, mesh_container*& out) override {
    // Returns before counting and without touching out, so a refused container must not be
    // destroyed either.
    if (refuse_meshes) return false;
    ++containers;
    return basic_allocate_hierarchy::create_mesh_container(data, out);
  }
  void destroy_frame(hierarchy_frame* f) override {
    --frames;
    basic_allocate_hierarchy::destroy_frame(f);
  }
  void destroy_mesh_container(mesh_container* m) override {
    --containers;
    basic_allocate_hierarchy::destroy_mesh_container(m);
  }
  int frames = 0;
  int containers = 0;
  bool refuse_meshes = false;
};

// Works for the blended formats too, because the position stays at byte 0 and the blend weights
// come after it.
math::vector3 position_of(const vertex_mesh& m, std::size_t v) {
  math::vector3 p;
  std::memcpy(&p, m.vertex_data().data() + v * m.format().stride(), sizeof p);
  return p;
}

TEST(XHierarchy, FramesMatricesAndMeshesFollowTheFile) {
  counting_allocator allocator;
  loaded_hierarchy h;
  std::string error;
  ASSERT_TRUE(load_hierarchy(bytes(figures::arm()), allocator, h, error)) << error;
  ASSERT_NE(h.root, nullptr);
  EXPECT_EQ(h.root->name, "Root");
  EXPECT_EQ(h.controller, nullptr) << "no animation sets";
  hierarchy_frame* bone1 = find_frame(h.root, "Bone1");
  ASSERT_NE(bone1, nullptr);
  // The translation is in the fourth row, since matrices here apply to row vectors; m[3][0] is the
  // move along x.
  EXPECT_EQ(bone1->transformation.m[3][0], 1.0f);
  EXPECT_EQ(h.root->transformation.m[1][1], 1.0f) << "identity without a matrix";
  EXPECT_EQ(find_frame(h.root, "Bone0")->first_child, bone1);
  EXPECT_EQ(find_frame(h.root, "nobody"), nullptr);

  const mesh_container* arm = h.root->mesh;
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->name, "arm");
  EXPECT_EQ(arm->mesh.format().fvf(), fvf::xyz | fvf::normal);
  // The second face uses file vertex 3 with normal 0 and the third face uses it with normal 1, so
  // six file vertices become seven. Code that maps weights must give them to both copies, which
  // the sums below check.
  EXPECT_EQ(arm->mesh.vertex_count(), 7u) << "vertex 3 split by its two normals";
  EXPECT_EQ(arm->adjacency.size(), 9u);
  ASSERT_TRUE(arm->skin.has_value());
  ASSERT_EQ(arm->skin->bones.size(), 2u);
  EXPECT_EQ(arm->skin->bones[1].name, "Bone1");
  // The offset takes mesh space into the bone: the joint at x = 1 lands on the bone's own origin.
  EXPECT_EQ(arm->skin->bones[1].offset.m[3][0], -1.0f);
  EXPECT_EQ(arm->skin->max_vertex_influences(), 2u);
  // The weights of every vertex, the split one included, sum to 1.
  std::vector<float> sums(arm->mesh.vertex_count(), 0.0f);
  for (const skin_bone& b : arm->skin->bones) {
    for (std::size_t k = 0; k < b.vertices.size(); ++k) sums[b.vertices[k]] += b.weights[k];
  }
  for (float s : sums) EXPECT_FLOAT_EQ(s, 1.0f);

  // The hierarchy must go back through the allocator that made it, or the two counts would not
  // return to zero.
  destroy_hierarchy(h.root, allocator);
  EXPECT_EQ(allocator.frames, 0);
  EXPECT_EQ(allocator.containers, 0);
}

TEST(XHierarchy, TopLevelMeshesGetFramesOfTheirOwn) {
  basic_allocate_hierarchy allocator;
  loaded_hierarchy h;
  std::string error;
  ASSERT_TRUE(load_hierarchy(bytes(samples::two_material_mesh), allocator, h, error)) << error;
  ASSERT_NE(h.root, nullptr);
  // A mesh outside any frame still needs a frame to hang from, so the loader makes one with an
  // empty name.
  EXPECT_EQ(h.root->name, "");
  ASSERT_NE(h.root->mesh, nullptr);
  EXPECT_EQ(h.root->mesh->mesh.materials.size(), 2u);
  EXPECT_EQ(h.root->mesh->mesh.materials[0].texture_filename, "red.png");
  EXPECT_FALSE(h.root->mesh->skin.has_value());
  destroy_hierarchy(h.root, allocator);
}

TEST(XHierarchy, BrokenFilesFailWithAReasonAndFreeEverything) {
  const std::string ghost =
      "    SkinWeights { \"Ghost\"; 1; 0; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  // The file has vertices 0 to 5, so 6 is the first index out of range. The expected message
  // counts file vertices, not the seven of the built mesh.
  const std::string past =
      "    SkinWeights { \"Bone1\"; 1; 6; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  std::string deep = "xof 0303txt 0032\n";
  for (int i = 0; i < 70; ++i) deep += "Frame {";
  deep += std::string(70, '}');
  std::string zero_ticks = figures::arm() + std::string(figures::arm_animation);
  // The replaced text is 7 characters long, and find returns its first match, the tick rate at the
  // top of the arm file.
  zero_ticks.replace(zero_ticks.find("{ 30; }"), 7, "{ 0; }");
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"weights for a bone without a frame", figures::arm(ghost),
       "bone Ghost of mesh arm has no frame"},
      {"weights past the vertices", figures::arm(past), "vertex 6 of 6"},
      {"deep nesting", deep, "nested deeper"},
      {"no ticks", zero_ticks, "0 ticks per second"},
      {"nothing to load", "xof 0303txt 0032\nHeader { 1; 0; 1; }", "no frame or mesh"},
  };
  for (const auto& c : cases) {
    counting_allocator allocator;
    loaded_hierarchy h;
    std::string error;
    EXPECT_FALSE(load_hierarchy(bytes(c.text), allocator, h, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // Nothing is destroyed by the test here, so a zero count shows that a failed load frees
    // whatever it had already built.
    EXPECT_EQ(allocator.frames, 0) << c.what;
    EXPECT_EQ(allocator.containers, 0) << c.what;
    EXPECT_EQ(h.root, nullptr);
  }

  // A document built in memory is not bounded by the reader: the loader bounds it.
  x_document doc;
  const x_template& frame = *standard_x_templates().find(x_id::frame);
  x_object* parent = nullptr;
  // Each object becomes the child of the one before it, giving a single chain 100 frames deep.
  for (int i = 0; i < 100; ++i) parent = &doc.add_object(frame, "f" + std::to_string(i), parent);
  counting_allocator allocator;
  loaded_hierarchy h;
  std::string error;
  EXPECT_FALSE(load_hierarchy(doc, allocator, h, error));
  EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
  EXPECT_EQ(allocator.frames, 0);

  // The same allocator can be used again because the failed load above brought its frame count
  // back to zero.
  allocator.refuse_meshes = true;
  EXPECT_FALSE(load_hierarchy(bytes(figures::arm()), allocator, h, error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_EQ(allocator.frames, 0);
}

struct loaded_arm {
  basic_allocate_hierarchy allocator;
  loaded_hierarchy h;
  loaded_arm() {
    std::string error;
    // This is an EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(load_hierarchy(samples::bytes(figures::arm()), allocator, h, error)) << error;
  }
  // The destructor body runs before the members are destroyed, so the allocator is still alive
  // while it frees the frames.
  ~loaded_arm() { destroy_hierarchy(h.root, allocator); }
  const mesh_container& arm() const { return *h.root->mesh; }
};

TEST(SkinInfo, BlendedMeshesKeepWithinTheirInfluences) {
  loaded_arm a;
  blended_mesh b;
  std::string error;
  ASSERT_TRUE(convert_to_blended_mesh(*a.arm().skin, a.arm().mesh, b, error)) << error;
  EXPECT_EQ(b.max_face_influences, 2u);
  // Two influences need only one stored weight, as the second is 1 minus the first; hence xyzb1.
  EXPECT_EQ(b.mesh.format().fvf(), fvf::xyzb1 | fvf::normal);
  ASSERT_EQ(b.groups.size(), 1u);
  EXPECT_EQ(b.groups[0].bone_ids, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(matrix_count(b.groups[0]), 2u);
  // The result is the index of the first group that needs more matrices than the limit. With 4
  // allowed no group does, so it equals the group count, 1; with 1 allowed, group 0 already needs
  // two.
  EXPECT_EQ(first_software_group(b, 4), 1u);
  EXPECT_EQ(first_software_group(b, 1), 0u);

  // One matrix a face: every face keeps its strongest bone only, in groups of one bone.
  ASSERT_TRUE(convert_to_blended_mesh(*a.arm().skin, a.arm().mesh, b, error, 1)) << error;
  EXPECT_EQ(b.max_face_influences, 1u);
  EXPECT_EQ(b.mesh.format().fvf(), fvf::xyz | fvf::normal);
  EXPECT_EQ(b.mesh.face_count(), 3u);
  // The first face leans on Bone0 (weights 1, 1, 0.5) and the last on Bone1 (0.5, 1, 1), so one
  // bone a group needs at least two groups.
  ASSERT_GE(b.groups.size(), 2u);
  std::uint32_t faces = 0;
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    EXPECT_EQ(matrix_count(b.groups[g]), 1u);
    faces += b.groups[g].face_count;
    // Groups and subsets share their numbering: group g is drawn as subset g.
    const x_subset* s = b.mesh.find_subset(static_cast<std::uint32_t>(g));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->face_start, b.groups[g].face_start);
    // The group's faces use only its own vertices, which the CPU path blends.
    const bone_combination& group = b.groups[g];
    for (std::size_t i = group.face_start * 3; i < (group.face_start + group.face_count) * 3; ++i) {
      EXPECT_GE(b.mesh.index_data()[i], group.vertex_start);
      EXPECT_LT(b.mesh.index_data()[i], group.vertex_start + group.vertex_count);
    }
  }
  EXPECT_EQ(faces, 3u);

  skin_info wrong = *a.arm().skin;
  // The skin must describe as many vertices as the mesh has; 3 against 7 is refused.
  wrong.vertex_count = 3;
  EXPECT_FALSE(convert_to_blended_mesh(wrong, a.arm().mesh, b, error));
}

TEST(SkinInfo, SoftwareBlendBendsTheArm) {
  loaded_arm a;
  blended_mesh b;
  std::string error;
  ASSERT_TRUE(convert_to_blended_mesh(*a.arm().skin, a.arm().mesh, b, error)) << error;
  // Bone1 turned a quarter about z at its joint: its world matrix is the turn, then (1, 0, 0).
  const math::matrix bone1_world =
      math::matrix_multiply(math::matrix_rotation_z(std::numbers::pi_v<float> / 2.0f),
                            math::matrix_translation(1.0f, 0.0f, 0.0f));
  // Each bone matrix is its offset followed by its world matrix. Bone0 stands at the origin
  // unturned, so its offset alone is enough.
  const math::matrix bones[] = {a.arm().skin->bones[0].offset,
                                math::matrix_multiply(a.arm().skin->bones[1].offset, bone1_world)};
  vertex_mesh posed;
  // The clone gives the blend a destination with the same layout and vertex count, leaving the
  // rest pose in b untouched.
  ASSERT_TRUE(clone_mesh(b.mesh, b.mesh.format(), posed, error));
  ASSERT_TRUE(software_blend(b, 0, bones, posed));
  // By hand: x = 1 stays at the joint, x = 1.5 is half on each bone, the end swings up.
  const math::vector3 expected[] = {{0, 0, 0},         {0, 1, 0}, {1, 0, 0},
                                    {1.25f, 0.25f, 0}, {1, 1, 0}, {0, 1, 0}};
  for (std::size_t v = 0; v < posed.vertex_count(); ++v) {
    // Blended vertex -> arm vertex -> file vertex.
    const std::uint32_t arm_vertex = b.source_vertices[v];
    const math::vector3 rest = position_of(a.arm().mesh, arm_vertex);
    // The split and the conversion can change vertex numbers, so the file vertex is found from its
    // rest position. Comparing floats with == works because 0, 1 and 1.5 are exact in binary.
    const int file_vertex = rest.x == 0.0f   ? (rest.y == 0.0f ? 0 : 1)
                            : rest.x == 1.0f ? 2
                            : rest.x == 1.5f ? 3
                                             : (rest.y == 0.0f ? 4 : 5);
    const math::vector3 p = position_of(posed, v);
    EXPECT_NEAR(p.x, expected[file_vertex].x, 1e-5f) << file_vertex;
    EXPECT_NEAR(p.y, expected[file_vertex].y, 1e-5f) << file_vertex;
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  }
  // Group 0 uses bone ids 0 and 1, so a span of one matrix is too short and the blend must refuse
  // it.
  EXPECT_FALSE(software_blend(b, 0, std::span(bones, 1), posed)) << "bone 1 missing";
  EXPECT_FALSE(software_blend(b, 1, bones, posed)) << "no group 1";
}

}  // namespace
}  // namespace platform::model
