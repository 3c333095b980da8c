// The raw GL form of the device benchmark's work: hand-written programs doing what the device's
// fixed-function and shader paths do, with only the GL calls each draw needs.
#include "platform/gfx/reference/raw_gl_draws.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

namespace platform::gfx::reference {

// ---- Shared geometry and per-draw values -------------------------------------------------

mesh box_mesh() {
  // Faces share no vertices: each of the six needs its own normal and its own full 0..1 texture
  // square, so the mesh has 6 x 4 = 24 vertices and 6 x 6 = 36 indices.
  mesh m;
  // Each face: normal axis a with sign, four corners.
  for (int face = 0; face < 6; ++face) {
    // Faces run in pairs per axis, positive side first: face 4 is axis 2 with sign +1 (+z), face 5
    // is axis 2 with sign -1 (-z).
    const int axis = face / 2;
    const float sign = face % 2 ? -1.0f : 1.0f;
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    for (int corner = 0; corner < 4; ++corner) {
      float p[3] = {};
      p[axis] = 0.5f * sign;
      // Bit 0 of the corner moves along the next axis in cyclic order and bit 1 along the one
      // after; the same bits become u and v below. The corner order does not depend on the sign,
      // so opposite sides wind in opposite senses seen from outside. The draws here do not enable
      // face culling, which would tell them apart.
      p[(axis + 1) % 3] = corner & 1 ? 0.5f : -0.5f;
      p[(axis + 2) % 3] = corner & 2 ? 0.5f : -0.5f;
      float n[3] = {};
      n[axis] = sign;
      m.vertices.push_back(
          {p[0], p[1], p[2], n[0], n[1], n[2], corner & 1 ? 1.0f : 0.0f, corner & 2 ? 1.0f : 0.0f});
    }
    // Corners 1 and 2 form the shared diagonal. For face 1, base is 4 and the indices are 4 5 6
    // and 6 5 7.
    for (int i : {0, 1, 2, 2, 1, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
  }
  return m;
}

mesh sphere_mesh() {
  mesh m;
  // The grid has 9 rows of 13 vertices, 117 in all. The thirteenth column repeats the first
  // position with u = 1; sharing column 0 instead would squeeze the whole texture backwards into
  // the last segment.
  constexpr int rings = 8, segments = 12;  // 2 x 8 x 12 = 192 triangles
  for (int r = 0; r <= rings; ++r) {
    // phi goes from 0 at the +y pole to pi at the -y pole (r = 4 is the equator), theta once round
    // the y axis.
    const float phi = 3.14159265f * static_cast<float>(r) / rings;
    for (int g = 0; g <= segments; ++g) {
      const float theta = 2.0f * 3.14159265f * static_cast<float>(g) / segments;
      const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                  z = std::sin(phi) * std::sin(theta);
      // On a sphere about the origin the unit direction is also the normal. Half of it is the
      // position, so the diameter is 1, the same as the box's side.
      m.vertices.push_back({0.5f * x, 0.5f * y, 0.5f * z, x, y, z, static_cast<float>(g) / segments,
                            static_cast<float>(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int g = 0; g < segments; ++g) {
      // a is a vertex and b the one below it in the next row, 13 further on: r = 1, g = 2 gives a
      // = 15 and b = 28. At the poles one triangle of each pair collapses to a line, but it still
      // counts among the 192.
      const auto a = static_cast<std::uint16_t>(r * (segments + 1) + g);
      const auto b = static_cast<std::uint16_t>(a + segments + 1);
      for (std::uint16_t i :
           {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
            static_cast<std::uint16_t>(b + 1), b}) {
        m.indices.push_back(i);
      }
    }
  }
  return m;
}

void quad_vertices(quad_vertex out[quad_vertex_count]) {
  // y points up while v grows downwards, so texture row 0 lands on the top edge. The white colour
  // leaves the texel unchanged in the modulating fragment shader.
  const quad_vertex corners[4] = {{-0.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0},
                                  {0.5f, 0.5f, 0, 0xFFFFFFFF, 1, 0},
                                  {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 1},
                                  {0.5f, -0.5f, 0, 0xFFFFFFFF, 1, 1}};
  const int order[quad_vertex_count] = {0, 1, 2, 2, 1, 3};
  // The corners are written out as six vertices because draw_quads uses glDrawArrays, without an
  // index buffer.
  for (int i = 0; i < quad_vertex_count; ++i) out[i] = corners[order[i]];
}

void world_of(int i, float out[16]) {
  // Row vectors put the translation in elements 12 to 14. Uploaded without transposing, GL reads
  // the same 16 floats as columns, so the shaders' matrix-times-vector form gives the same
  // transform.
  std::memset(out, 0, 16 * sizeof(float));
  out[0] = out[5] = out[10] = out[15] = 1.0f;
  // The grid is 40 wide and 30 high, centred on the view axis: i = 0 is at (-19.5, -14.5), i =
  // 1199 at (19.5, 14.5), and i = 1200 returns to the first cell.
  out[12] = static_cast<float>(i % 40) - 19.5f;
  out[13] = static_cast<float>(i / 40 % 30) - 14.5f;
  // Depth cycles through 30 to 36. At 30 the view reaches 30 units up and 40 sideways, so the
  // whole grid is on screen.
  out[14] = 30.0f + static_cast<float>(i % 7);
}

void material_color(int m, float out[4]) {
  const float colors[material_count][4] = {{1.0f, 1.0f, 1.0f, 0.8f},
                                           {1.0f, 0.6f, 0.4f, 0.8f},
                                           {0.5f, 1.0f, 0.5f, 0.8f},
                                           {0.6f, 0.7f, 1.0f, 0.8f}};
  // The remainder lets callers pass a running number that is not negative: m = 5 gives colour 1.
  // The alpha of 0.8 is what makes blended draws differ from opaque ones.
  std::memcpy(out, colors[m % material_count], 4 * sizeof(float));
}

void view_projection(float out[16]) {
  // Left-handed perspective, 90 degrees vertically, depth 0..1 from 1 to 100; the view is the
  // identity.
  const float near_z = 1.0f, far_z = 100.0f;
  std::memset(out, 0, 16 * sizeof(float));
  // The horizontal scale is 480 / 640 = 0.75, which keeps squares square; the vertical scale is 1
  // because the cotangent of 45 degrees is 1.
  out[0] = static_cast<float>(target_height) / target_width;
  out[5] = 1.0f;
  // With these planes the factor is about 1.0101 and the offset in element 14 about -1.0101. After
  // the division by w, which element 11 sets to the view z, z = 1 gives depth 0 and z = 100 gives
  // 1.
  out[10] = far_z / (far_z - near_z);
  out[11] = 1.0f;
  out[14] = -near_z * far_z / (far_z - near_z);
}

std::uint32_t texel(int t, int x, int y) {
  // The pattern is a chequerboard of 8 x 8 texel squares. The low three bits of t choose whether
  // red, green and blue follow it or stay at 0x40: texel(3, 8, 0) is 0xFFFFFF40, texel(3, 0, 0) is
  // 0xFF808040, and texture 0 is plain grey.
  const std::uint32_t shade = ((x / 8 + y / 8) & 1) ? 0xFF : 0x80;
  return 0xFF000000u | (t & 1 ? shade : 0x40) << 16 | (t & 2 ? shade : 0x40) << 8 |
         (t & 4 ? shade : 0x40);
}

// ---- The raw scene -----------------------------------------------------------------------

namespace {

constexpr int texture_size = 64;
// 8 MiB holds 58254 quads of 144 bytes before draw_quads has to start over.
constexpr GLsizeiptr ring_capacity = 8 << 20;

// A location stays -1 when the program has no such uniform. GL ignores glUniform calls on -1,
// which lets make_program treat all programs alike.
struct program_info {
  GLuint gl = 0;
  GLint world = -1, view_projection = -1, material = -1, constants = -1, constant4 = -1;
};

}  // namespace

// Owns every GL object the draws use. They belong to the context current at creation, so the draws
// and the destruction need that context or one sharing its objects and, for framebuffer and vertex
// arrays, that context itself.
struct raw_gl_scene {
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint textures[texture_count] = {};
  GLuint sampler = 0;
  GLuint box_vao = 0, sphere_vao = 0, quad_vao = 0;
  GLuint buffers[5] = {};  // box vertices, indices; sphere vertices, indices; ring
  GLsizei box_indices = 0, sphere_indices = 0;
  std::uint8_t* ring = nullptr;
  // Byte offset of the next quad in the ring. It carries over from one draw_quads call to the next
  // and stays a multiple of 144.
  GLintptr ring_used = 0;
  program_info lit_box, register_box, quad, lit_mesh;
};

namespace {

// The attribute locations here must match the glVertexAttribPointer calls of the vertex arrays.
// The light vector repeats light_direction as a literal, so the two have to change together. Using
// mat3(u_world) for the normal is right for translations, rotations and even scaling, and world_of
// makes translations.
const char* lit_box_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_tc;
uniform mat4 u_world;
uniform mat4 u_view_projection;
uniform vec4 u_material;
out vec4 v_diffuse;
out vec2 v_tc;
void main() {
  gl_Position = u_view_projection * (u_world * vec4(a_position, 1.0));
  vec3 n = normalize(mat3(u_world) * a_normal);
  float light = max(dot(n, -normalize(vec3(0.3, -0.5, 0.8))), 0.0);
  v_diffuse = vec4(u_material.rgb * light, u_material.a);
  v_tc = a_tc;
})";

// The vector stands on the left of the matrix, so each output component is the dot product of the
// position with one register. This is why draw_boxes transposes its matrix first.
const char* register_box_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 7) in vec2 a_tc;
uniform vec4 c[5];
out vec4 v_diffuse;
out vec2 v_tc;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_diffuse = c[4];
  v_tc = a_tc;
})";

const char* quad_vertex_source = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_diffuse;
layout(location = 7) in vec2 a_tc;
uniform mat4 u_world;
uniform mat4 u_view_projection;
out vec4 v_diffuse;
out vec2 v_tc;
void main() {
  gl_Position = u_view_projection * (u_world * vec4(a_position, 1.0));
  v_diffuse = a_diffuse;
  v_tc = a_tc;
})";

// Shared by the lit box, register box and quad programs; its inputs must keep the names and types
// those vertex shaders write.
const char* modulate_fragment = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tc;
uniform sampler2D s0;
out vec4 o_color;
void main() { o_color = texture(s0, v_tc) * v_diffuse; })";

// Adds to the directional light a point light that fades as 1 / (1 + 0.1 d), a third of its
// strength at d = 20, and an ambient share of 0.2. Position and factors repeat the header's
// constants as literals. The clamp comes before interpolation, so it limits the vertex colours and
// not the pixels.
const char* lit_mesh_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_tc;
uniform mat4 u_world;
uniform mat4 u_view_projection;
uniform vec4 u_material;
out vec4 v_diffuse;
out vec2 v_tc;
void main() {
  vec4 wp = u_world * vec4(a_position, 1.0);
  gl_Position = u_view_projection * wp;
  vec3 n = normalize(mat3(u_world) * a_normal);
  vec3 to_point = vec3(0.0, 2.0, 10.0) - wp.xyz;
  float d = length(to_point);
  float light = max(dot(n, -normalize(vec3(0.3, -0.5, 0.8))), 0.0) +
                max(dot(n, to_point / d), 0.0) / (1.0 + 0.1 * d);
  v_diffuse = vec4(clamp(u_material.rgb * (0.2 + light), 0.0, 1.0), u_material.a);
  v_tc = a_tc;
})";

// gl_FragCoord.w is 1 / w, and w is the view depth here, so its inverse gives the distance for the
// fog. At depth 30 the factor is exp(-0.6), about 0.55, which leaves 55% of the surface colour.
// Alpha is not fogged.
const char* fogged_fragment = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tc;
uniform sampler2D s0;
out vec4 o_color;
void main() {
  vec4 c = texture(s0, v_tc) * v_diffuse;
  float f = clamp(exp(-(1.0 / gl_FragCoord.w) * 0.02), 0.0, 1.0);
  o_color = vec4(mix(vec3(0.5, 0.5647, 0.6275), c.rgb, f), c.a);
})";

program_info make_program(const char* vertex, const char* fragment) {
  auto compile = [](GLenum kind, const char* text) {
    const GLuint sh = glCreateShader(kind);
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    return sh;
  };
  program_info p;
  p.gl = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p.gl, vs);
  glAttachShader(p.gl, fs);
  glLinkProgram(p.gl);
  // The shaders are still attached, so this only marks them; GL frees them when the program is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  p.world = glGetUniformLocation(p.gl, "u_world");
  p.view_projection = glGetUniformLocation(p.gl, "u_view_projection");
  p.material = glGetUniformLocation(p.gl, "u_material");
  p.constants = glGetUniformLocation(p.gl, "c");
  // The fifth register has its own location so that draw_boxes can change the colour without
  // sending the transform registers again.
  p.constant4 = glGetUniformLocation(p.gl, "c[4]");
  // glUniform calls act on the current program, so it must be in use before the sampler and camera
  // are set. Both keep their values in the program, and the draws need not send them again.
  glUseProgram(p.gl);
  glUniform1i(glGetUniformLocation(p.gl, "s0"), 0);
  float vp[16];
  view_projection(vp);
  glUniformMatrix4fv(p.view_projection, 1, GL_FALSE, vp);
  return p;
}

GLuint mesh_vao(const mesh& m, GLuint vertices, GLuint indices) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  // The vertex array must already be bound: it records the element buffer binding, and each
  // glVertexAttribPointer call records the array buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(mesh_vertex)),
               m.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 2),
               m.indices.data(), GL_STATIC_DRAW);
  constexpr GLsizei stride = sizeof(mesh_vertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  // Byte offsets in the 32-byte vertex: the normal follows three floats, the texture coordinate
  // six.
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
  for (GLuint a : {0u, 3u, 7u}) glEnableVertexAttribArray(a);
  return vao;
}

// Sets the state shared by the three draw functions and clears the target, so each call starts a
// new frame. Blending gets its factors here, but turning it on or off is left to the caller.
void begin(raw_gl_scene* s) {
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  glViewport(0, 0, target_width, target_height);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  // A sampler object overrides the filter settings of whichever texture is bound to unit 0.
  glBindSampler(0, s->sampler);
}

}  // namespace

raw_gl_scene* create_raw_gl_scene() {
  // glBufferStorage, which the ring needs, is core GL from 4.4. Nothing has been made yet, so null
  // leaves nothing to free.
  if (epoxy_gl_version() < 44) return nullptr;
  auto* s = new raw_gl_scene();
  // Matches the 0..1 depth that view_projection produces. This is context state: it is set once
  // here, the draws depend on it, and destroying the scene does not set it back.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glGenFramebuffers(1, &s->fbo);
  glGenTextures(1, &s->color);
  glBindTexture(GL_TEXTURE_2D, s->color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target_width, target_height, 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &s->depth);
  glBindRenderbuffer(GL_RENDERBUFFER, s->depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, target_width, target_height);
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depth);
  std::vector<std::uint32_t> texels(texture_size * texture_size);
  glGenTextures(texture_count, s->textures);
  for (int t = 0; t < texture_count; ++t) {
    for (int y = 0; y < texture_size; ++y) {
      // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, which is what
      // GL_BGRA with unsigned bytes reads.
      for (int x = 0; x < texture_size; ++x) texels[y * texture_size + x] = texel(t, x, y);
    }
    glBindTexture(GL_TEXTURE_2D, s->textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture_size, texture_size, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glGenSamplers(1, &s->sampler);
  glSamplerParameteri(s->sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(s->sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenBuffers(5, s->buffers);
  const mesh box = box_mesh(), sphere = sphere_mesh();
  s->box_vao = mesh_vao(box, s->buffers[0], s->buffers[1]);
  s->sphere_vao = mesh_vao(sphere, s->buffers[2], s->buffers[3]);
  s->box_indices = static_cast<GLsizei>(box.indices.size());
  s->sphere_indices = static_cast<GLsizei>(sphere.indices.size());
  glGenVertexArrays(1, &s->quad_vao);
  glBindVertexArray(s->quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, s->buffers[4]);
  // Persistent and coherent mapping lets draw_quads write through the pointer while the GPU draws
  // from the buffer, without unmapping or flushing. The storage must be created with the same
  // flags the mapping asks for.
  const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
  glBufferStorage(GL_ARRAY_BUFFER, ring_capacity, nullptr, flags);
  s->ring = static_cast<std::uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, ring_capacity, flags));
  constexpr GLsizei stride = sizeof(quad_vertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  // GL_BGRA as the size reorders the packed 0xAARRGGBB colour to RGBA, and GL accepts it only with
  // normalization on.
  glVertexAttribPointer(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
  glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  for (GLuint a : {0u, 5u, 7u}) glEnableVertexAttribArray(a);
  s->lit_box = make_program(lit_box_vertex, modulate_fragment);
  s->register_box = make_program(register_box_vertex, modulate_fragment);
  s->quad = make_program(quad_vertex_source, modulate_fragment);
  s->lit_mesh = make_program(lit_mesh_vertex, fogged_fragment);
  return s;
}

void draw_boxes(raw_gl_scene* s, int draws, bool vertex_program) {
  begin(s);
  glBindVertexArray(s->box_vao);
  const program_info& p = vertex_program ? s->register_box : s->lit_box;
  glUseProgram(p.gl);
  float vp[16];
  view_projection(vp);
  for (int i = 0; i < draws; ++i) {
    float world[16];
    world_of(i, world);
    if (vertex_program) {
      // The registers hold the transposed world x view x projection.
      float wvp[16] = {}, registers[16];
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          // Row-vector order: world first, then camera. The sum needs wvp to start at zero.
          for (int k = 0; k < 4; ++k) wvp[r * 4 + c] += world[r * 4 + k] * vp[k * 4 + c];
        }
      }
      for (int r = 0; r < 4; ++r) {
        // Register c receives column c of the product, ready for the dot products in the shader.
        for (int c = 0; c < 4; ++c) registers[c * 4 + r] = wvp[r * 4 + c];
      }
      glUniform4fv(p.constants, 4, registers);
    } else {
      glUniformMatrix4fv(p.world, 1, GL_FALSE, world);
    }
    // Draw 0 sets the material, so nothing is left over from an earlier call. Draws 4 to 7 use
    // material 1, and draw 16 is back at material 0.
    if (i % 4 == 0) {
      float m[4];
      material_color(i / 4, m);
      if (vertex_program)
        glUniform4fv(p.constant4, 1, m);
      else
        glUniform4fv(p.material, 1, m);
    }
    glBindTexture(GL_TEXTURE_2D, s->textures[i % texture_count]);
    if (i & 1)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glDrawElements(GL_TRIANGLES, s->box_indices, GL_UNSIGNED_SHORT, nullptr);
  }
  // Waits for the GPU, so that a time measured around the call includes its work.
  glFinish();
}

void draw_quads(raw_gl_scene* s, int draws) {
  begin(s);
  glBindVertexArray(s->quad_vao);
  glUseProgram(s->quad.gl);
  glBindTexture(GL_TEXTURE_2D, s->textures[0]);
  glEnable(GL_BLEND);
  quad_vertex quad[quad_vertex_count];
  quad_vertices(quad);
  constexpr GLintptr bytes = sizeof quad;
  for (int i = 0; i < draws; ++i) {
    float world[16];
    world_of(i, world);
    glUniformMatrix4fv(s->quad.world, 1, GL_FALSE, world);
    // A full ring starts again at its beginning once the GPU is done with it.
    if (s->ring_used + bytes > ring_capacity) {
      glFinish();
      s->ring_used = 0;
    }
    std::memcpy(s->ring + s->ring_used, quad, bytes);
    // The start is given in vertices, not bytes: the second quad begins at byte 144, which is
    // vertex 6. The division is exact because the ring is filled in whole quads.
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(s->ring_used / sizeof(quad_vertex)),
                 quad_vertex_count);
    s->ring_used += bytes;
  }
  glDisable(GL_BLEND);
  glFinish();
}

void draw_meshes(raw_gl_scene* s, int draws) {
  begin(s);
  glBindVertexArray(s->sphere_vao);
  glUseProgram(s->lit_mesh.gl);
  for (int i = 0; i < draws; ++i) {
    float world[16], m[4];
    world_of(i, world);
    // Unlike the boxes, the spheres change material on each draw.
    material_color(i, m);
    glUniformMatrix4fv(s->lit_mesh.world, 1, GL_FALSE, world);
    glUniform4fv(s->lit_mesh.material, 1, m);
    glBindTexture(GL_TEXTURE_2D, s->textures[i % texture_count]);
    glDrawElements(GL_TRIANGLES, s->sphere_indices, GL_UNSIGNED_SHORT, nullptr);
  }
  glFinish();
}

void destroy_raw_gl_scene(raw_gl_scene* s) {
  if (!s) return;
  for (const program_info* p : {&s->lit_box, &s->register_box, &s->quad, &s->lit_mesh}) {
    glDeleteProgram(p->gl);
  }
  // Unmapping works on the bound buffer, so the ring is bound first; its pointer is invalid from
  // then on.
  glBindBuffer(GL_ARRAY_BUFFER, s->buffers[4]);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glDeleteBuffers(5, s->buffers);
  const GLuint vaos[3] = {s->box_vao, s->sphere_vao, s->quad_vao};
  glDeleteVertexArrays(3, vaos);
  glDeleteSamplers(1, &s->sampler);
  glDeleteTextures(texture_count, s->textures);
  glDeleteTextures(1, &s->color);
  glDeleteRenderbuffers(1, &s->depth);
  glDeleteFramebuffers(1, &s->fbo);
  delete s;
}

}  // namespace platform::gfx::reference
