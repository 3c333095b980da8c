// Reading a large generated .x file (32 framed meshes, about 22 MB as text) in text, binary
// and compressed form: parsing alone, and parsing plus building every mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"

namespace {

using namespace platform::model;

// A wavy grid of side x side vertices with normals, texture coordinates and two materials.
x_mesh make_grid(int side, int seed) {
  // The side must be at least 2, for the division by side - 1 below, and at most 256, for the
  // 16-bit indices.
  x_mesh m;
  m.name = "grid" + std::to_string(seed);
  m.has_normals = m.has_texcoords = true;
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      x_vertex v;
      // The seed shifts the wave along x, so the 32 meshes hold different heights and not one mesh
      // repeated.
      const float h = std::sin(0.37f * static_cast<float>(x + seed)) * std::cos(0.21f * z);
      v.position = {0.731f * x, h, 0.731f * z};
      v.normal = {-0.1f * h, 0.98f, 0.13f * h};
      v.texcoord = {x / (side - 1.0f), z / (side - 1.0f)};
      m.vertices.push_back(v);
    }
  }
  for (int z = 0; z + 1 < side; ++z) {
    for (int x = 0; x + 1 < side; ++x) {
      const auto i = static_cast<std::uint16_t>(z * side + x);
      const auto s = static_cast<std::uint16_t>(side);
      for (std::uint16_t k : {i, std::uint16_t(i + s), std::uint16_t(i + 1), std::uint16_t(i + 1),
                              std::uint16_t(i + s), std::uint16_t(i + s + 1)}) {
        m.indices.push_back(k);
      }
      // Pushed twice because a cell has two triangles and attributes holds one entry per face.
      // With side 64, columns 0 to 31 take material 0 and columns 32 to 62 take material 1.
      m.attributes.push_back(x < side / 2 ? 0 : 1);
      m.attributes.push_back(x < side / 2 ? 0 : 1);
    }
  }
  x_material grass, rock;
  grass.material.diffuse = {0.2f, 0.7f, 0.1f, 1.0f};
  grass.texture_filename = "grass.png";
  rock.material.diffuse = {0.5f, 0.5f, 0.45f, 1.0f};
  // The order matters: the attributes above are positions in this list, 0 for grass and 1 for
  // rock.
  m.materials = {grass, rock};
  return m;
}

// The values serve both as benchmark arguments and as positions in the list of files, so they must
// run from 0 without gaps and match the size of out.
enum form { text, binary, text_compressed };

const std::vector<std::uint8_t>& file(int f) {
  // Built once, on the first call, and shared by both benchmarks. They call this before their
  // timed loops, so the generating and writing are not measured, and the returned reference stays
  // good until the program exits.
  static const std::vector<std::vector<std::uint8_t>> files = [] {
    x_document doc;
    const x_template& frame = *standard_x_templates().find(x_id::frame);
    const x_template& matrix = *standard_x_templates().find(x_id::frame_transform_matrix);
    for (int i = 0; i < 32; ++i) {
      x_object& f = doc.add_object(frame, "part" + std::to_string(i));
      x_object& t = doc.add_object(matrix, {}, &f);
      // An identity matrix with a shift: elements 0, 5, 10 and 15 are 1, and element 12 moves the
      // part 50 * i along x, so part 3 stands at 150.
      for (int k = 0; k < 16; ++k) t.add_float(k % 5 == 0 ? 1.0f : k == 12 ? 50.0f * i : 0.0f);
      add_x_mesh(doc, make_grid(64, i), &f);
    }
    std::vector<std::vector<std::uint8_t>> out(3);
    std::string error;
    // All three files are written from the same document, so their timings differ by form and not
    // by content.
    write_x(doc, {x_format::text, false, false, false}, out[text], error);
    write_x(doc, {x_format::binary, false, false, false}, out[binary], error);
    write_x(doc, {x_format::text, false, true, false}, out[text_compressed], error);
    return out;
  }();
  return files[f];
}

void parse(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    x_document doc;
    std::string error;
    if (!parse_x(bytes, doc, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(doc.object_count());
  }
  // Counts the bytes of the form being read. The compressed file is credited with its compressed
  // size, so compare forms by time and not by this rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_mb"] = static_cast<double>(bytes.size()) / 1e6;
}

// As the hierarchy loaders do: parse, then build the mesh of every frame.
void parse_and_build(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    x_document doc;
    std::string error;
    if (!parse_x(bytes, doc, error)) state.SkipWithError(error.c_str());
    std::size_t faces = 0;
    // Looks at the direct children of top-level objects, which is where file() puts each mesh. The
    // test for a mesh passes over the transform matrix beside it.
    for (const x_object* f : doc.top()) {
      for (const x_child& c : f->children) {
        x_mesh m;
        if (c.object->is(x_id::mesh) && build_x_mesh(*c.object, m, error)) faces += m.face_count();
      }
    }
    benchmark::DoNotOptimize(faces);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(parse)
    ->ArgName("form")
    ->Arg(text)
    ->Arg(binary)
    ->Arg(text_compressed)
    ->Unit(benchmark::kMillisecond);
// Set against parse for the same form, the extra time is the cost of building the 32 meshes.
BENCHMARK(parse_and_build)->ArgName("form")->Arg(text)->Arg(binary)->Unit(benchmark::kMillisecond);

}  // namespace
