// The graphics device's benchmark work written directly in GL, on whatever context is current:
// the yardstick the device's own cost is measured against. The geometry, the per-draw changes
// and the camera are shared with the device's side of the benchmark, so both draw the same.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::gfx::reference {

inline constexpr int target_width = 640, target_height = 480;
inline constexpr int texture_count = 8, material_count = 4;

// Position, normal and one texture coordinate (32 bytes).
struct mesh_vertex {
  float x, y, z, nx, ny, nz, u, v;
};
struct mesh {
  std::vector<mesh_vertex> vertices;
  std::vector<std::uint16_t> indices;
};
// A unit box of 24 vertices and 12 triangles, and a sphere of 192 triangles.
mesh box_mesh();
mesh sphere_mesh();

// Position, colour and one texture coordinate (24 bytes): two triangles of a quad.
struct quad_vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
inline constexpr int quad_vertex_count = 6;
void quad_vertices(quad_vertex out[quad_vertex_count]);

// What changes per draw i: the world matrix (a place in a grid in front of the camera, row
// vectors), and the RGBA diffuse colour of material m.
void world_of(int i, float out[16]);
void material_color(int m, float out[4]);
// The camera: view x projection (row vectors), a perspective view of the grid.
void view_projection(float out[16]);
// The texels of texture t at level 0 (4 x 4), 0xAARRGGBB.
std::uint32_t texel(int t, int x, int y);

// The lights of the mesh frame: a directional light and a point light, fog density.
inline constexpr float light_direction[3] = {0.3f, -0.5f, 0.8f};
inline constexpr float point_position[3] = {0.0f, 2.0f, 10.0f};
inline constexpr float point_attenuation1 = 0.1f;
inline constexpr float fog_density = 0.02f;
inline constexpr std::uint32_t fog_color = 0xFF8090A0u;

struct raw_gl_scene;

// Makes a 640 x 480 target, the textures (with mips), the meshes, a streaming ring and the
// programs; null without a context.
raw_gl_scene* create_raw_gl_scene();
// `draws` lit boxes, each with its world matrix, texture i % 8, blending on odd draws and a new
// material every fourth (with `vertex_program`: the transform in registers, unlit); then waits
// for the GPU.
void draw_boxes(raw_gl_scene* s, int draws, bool vertex_program);
// `draws` quads from memory streamed into a ring, each with its world matrix.
void draw_quads(raw_gl_scene* s, int draws);
// One frame of `draws` textured, fogged and lit spheres, material i % 4.
void draw_meshes(raw_gl_scene* s, int draws);
void destroy_raw_gl_scene(raw_gl_scene* s);

}  // namespace platform::gfx::reference
