// Reordering a vertex_mesh for drawing: faces grouped by attribute, faces ordered within each
// group for a post-transform vertex cache (a greedy walk that scores vertices by their place in
// a simulated cache and the faces they still have), and vertices in the order faces use them.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/model/vertex_mesh.h"

namespace platform::model {

namespace {

constexpr int cache_size = 32;

// Vertices just used score a fixed amount (the next face likely shares them), older cache
// entries less, and vertices with few faces left more, so that lonely faces are not stranded.
// The two parts are tabled once.
constexpr std::uint32_t tabled_valence = 64;

struct score_tables {
  float position[cache_size] = {};
  float valence[tabled_valence] = {};
  score_tables() {
    for (int i = 0; i < cache_size; ++i) {
      position[i] =
          i < 3 ? 0.75f : std::pow(1.0f - static_cast<float>(i - 3) / (cache_size - 3), 1.5f);
    }
    for (std::uint32_t n = 1; n < tabled_valence; ++n) {
      valence[n] = 2.0f / std::sqrt(static_cast<float>(n));
    }
  }
};

float vertex_score(int cache_position, std::uint32_t faces_left) {
  static const score_tables tables;
  if (faces_left == 0) return -1.0f;
  const float in_cache = cache_position >= 0 ? tables.position[cache_position] : 0.0f;
  const float few_left = faces_left < tabled_valence
                             ? tables.valence[faces_left]
                             : 2.0f / std::sqrt(static_cast<float>(faces_left));
  return in_cache + few_left;
}

// Reorders faces[first, last) (indices into the mesh's faces) for the vertex cache.
class cache_orderer {
 public:
  cache_orderer(std::span<const std::uint16_t> indices, std::size_t vertex_count,
                std::size_t face_count)
      : indices_(indices),
        faces_left_(vertex_count, 0),
        position_(vertex_count, -1),
        score_(vertex_count, 0.0f),
        in_run_(face_count, 0),
        first_face_(vertex_count + 1, 0) {
    // Faces of each vertex, over the whole mesh; faces outside the current run are skipped.
    for (std::uint16_t v : indices) ++first_face_[v + 1];
    std::partial_sum(first_face_.begin(), first_face_.end(), first_face_.begin());
    vertex_faces_.resize(indices.size());
    std::vector<std::uint32_t> next(first_face_.begin(), first_face_.end() - 1);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      vertex_faces_[next[indices[i]]++] = static_cast<std::uint32_t>(i / 3);
    }
  }

  void order(std::uint32_t* first, std::uint32_t* last) {
    const std::size_t count = static_cast<std::size_t>(last - first);
    for (std::uint32_t* f = first; f != last; ++f) {
      in_run_[*f] = 1;
      for (int k = 0; k < 3; ++k) ++faces_left_[indices_[*f * 3 + k]];
    }
    for (std::uint32_t* f = first; f != last; ++f) {
      for (int k = 0; k < 3; ++k) {
        const std::uint16_t v = indices_[*f * 3 + k];
        score_[v] = vertex_score(-1, faces_left_[v]);
      }
    }
    std::vector<std::uint32_t> out;
    out.reserve(count);
    std::vector<std::uint16_t> cache, next_cache, touched;
    std::size_t fallback = 0;
    std::int64_t best = -1;
    while (out.size() < count) {
      if (best < 0) {
        while (!in_run_[first[fallback]]) ++fallback;
        best = first[fallback];
      }
      const auto face = static_cast<std::uint32_t>(best);
      out.push_back(face);
      in_run_[face] = 0;
      // The face's vertices move to the front of the cache; entries pushed out leave it.
      touched.clear();
      next_cache.clear();
      for (int k = 0; k < 3; ++k) {
        const std::uint16_t v = indices_[face * 3 + k];
        --faces_left_[v];
        if (std::find(next_cache.begin(), next_cache.end(), v) == next_cache.end()) {
          next_cache.push_back(v);
        }
      }
      const std::uint16_t* corners = &indices_[face * 3];
      for (std::uint16_t v : cache) {
        if (v != corners[0] && v != corners[1] && v != corners[2]) next_cache.push_back(v);
      }
      for (std::size_t i = 0; i < next_cache.size(); ++i) {
        const std::uint16_t v = next_cache[i];
        position_[v] = i < cache_size ? static_cast<int>(i) : -1;
        score_[v] = vertex_score(position_[v], faces_left_[v]);
        touched.push_back(v);
      }
      if (next_cache.size() > cache_size) next_cache.resize(cache_size);
      cache.swap(next_cache);
      // The best face among those of the vertices whose score changed.
      best = -1;
      float best_score = -1.0f;
      for (std::uint16_t v : touched) {
        for (std::uint32_t i = first_face_[v]; i < first_face_[v + 1]; ++i) {
          const std::uint32_t f = vertex_faces_[i];
          if (!in_run_[f]) continue;
          const float s =
              score_[indices_[f * 3]] + score_[indices_[f * 3 + 1]] + score_[indices_[f * 3 + 2]];
          if (s > best_score) {
            best_score = s;
            best = f;
          }
        }
      }
    }
    for (std::uint16_t v : cache) position_[v] = -1;
    std::copy(out.begin(), out.end(), first);
  }

 private:
  std::span<const std::uint16_t> indices_;
  std::vector<std::uint32_t> faces_left_;
  std::vector<int> position_;
  std::vector<float> score_;
  std::vector<std::uint8_t> in_run_;
  std::vector<std::uint32_t> first_face_;
  std::vector<std::uint32_t> vertex_faces_;
};

}  // namespace

void optimize_mesh(vertex_mesh& mesh, std::uint32_t flags, std::vector<std::uint32_t>* face_remap,
                   std::vector<std::uint32_t>* vertex_remap) {
  const bool cache = (flags & optimize::vertex_cache) != 0;
  const bool sort = cache || (flags & optimize::attribute_sort) != 0;
  const bool compact = cache || (flags & optimize::compact) != 0;
  const std::size_t faces = mesh.face_count();
  const std::size_t vertices = mesh.vertex_count();
  const std::span<const std::uint16_t> old_indices = mesh.index_data();

  std::vector<std::uint32_t> face_order(faces);
  std::iota(face_order.begin(), face_order.end(), 0u);
  if (sort) {
    std::stable_sort(face_order.begin(), face_order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return mesh.attributes[a] < mesh.attributes[b];
    });
  }
  if (cache) {
    cache_orderer orderer(old_indices, vertices, faces);
    for (std::size_t f = 0; f < faces;) {
      std::size_t end = f;
      while (end < faces && mesh.attributes[face_order[end]] == mesh.attributes[face_order[f]]) {
        ++end;
      }
      orderer.order(face_order.data() + f, face_order.data() + end);
      f = end;
    }
  }

  // New vertex of each old one: first use with the cache order, old order otherwise; unused
  // vertices go at the end unless compacted.
  constexpr std::uint32_t unused = 0xFFFFFFFF;
  std::vector<std::uint32_t> new_of_old(vertices, unused);
  std::vector<std::uint32_t> old_of_new;
  old_of_new.reserve(vertices);
  const auto take = [&](std::uint32_t v) {
    if (new_of_old[v] != unused) return;
    new_of_old[v] = static_cast<std::uint32_t>(old_of_new.size());
    old_of_new.push_back(v);
  };
  if (cache) {
    for (std::uint32_t f : face_order) {
      for (int k = 0; k < 3; ++k) take(old_indices[f * 3 + k]);
    }
  } else {
    std::vector<std::uint8_t> used(vertices, compact ? 0 : 1);
    for (std::uint16_t i : old_indices) used[i] = 1;
    for (std::uint32_t v = 0; v < vertices; ++v) {
      if (used[v]) take(v);
    }
  }
  if (!compact) {
    for (std::uint32_t v = 0; v < vertices; ++v) take(v);
  }

  // Written back into the same mesh, so that its buffer revisions keep rising.
  const std::uint32_t stride = mesh.format().stride();
  std::vector<std::uint8_t> new_vertices(old_of_new.size() * stride);
  for (std::size_t i = 0; i < old_of_new.size(); ++i) {
    std::copy_n(mesh.vertex_data().data() + std::size_t{old_of_new[i]} * stride, stride,
                new_vertices.data() + i * stride);
  }
  std::vector<std::uint16_t> new_indices(faces * 3);
  std::vector<std::uint32_t> new_attributes(faces);
  for (std::size_t i = 0; i < faces; ++i) {
    const std::uint32_t f = face_order[i];
    for (int k = 0; k < 3; ++k) {
      new_indices[i * 3 + k] = static_cast<std::uint16_t>(new_of_old[old_indices[f * 3 + k]]);
    }
    new_attributes[i] = mesh.attributes[f];
  }
  mesh.create(mesh.format(), old_of_new.size(), faces);
  std::copy(new_vertices.begin(), new_vertices.end(), mesh.lock_vertices().begin());
  mesh.unlock_vertices();
  std::copy(new_indices.begin(), new_indices.end(), mesh.lock_indices().begin());
  mesh.unlock_indices();
  mesh.attributes = std::move(new_attributes);
  if (std::is_sorted(mesh.attributes.begin(), mesh.attributes.end())) {
    mesh.build_attribute_table();
  }
  if (face_remap) *face_remap = std::move(face_order);
  if (vertex_remap) *vertex_remap = std::move(old_of_new);
}

}  // namespace platform::model
