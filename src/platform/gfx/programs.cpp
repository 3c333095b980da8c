// The programs draws run: the keys of the fixed stages built from the recorded state, the
// caches of stage objects and linked programs, the uniforms each program finds, and their
// upload before a draw (only the groups that changed since the program last drew).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/device_local.h"
#include "platform/math/math.h"

namespace platform::gfx {

namespace {

// ---- Keys --------------------------------------------------------------------------------

void put(std::uint64_t& w, int at, std::uint64_t v) {
  // The value is ORed in without a mask, so the field must still be zero and the caller has to cut
  // the value to the width of the field, or it would spill into its neighbours.
  w |= v << at;
}

std::uint64_t arg_bits(std::uint32_t a) {
  // Cuts a stage argument to its six-bit field, so higher bits cannot change the field packed next
  // to it.
  return a & 0x3F;
}

// Stages up to the first disabled one.
int active_stages(const device::state& s) {
  // Entry 1 of a stage is its colour operation. Stages after the first disabled or unset one do
  // not count even if they are set up: with 0 and 1 in use, 2 disabled and 3 in use, the result is
  // 2.
  int n = 0;
  while (n < max_texture_stages && s.stages[n][1] != value::top_disable && s.stages[n][1] != 0) ++n;
  return n;
}

std::uint64_t texture_kind(const base_texture* t) {
  // An unbound stage has its own value, so the key tells a missing texture from a flat one.
  if (!t) return 0;
  switch (t->type()) {
    case base_texture::kind::flat:
      return 1;
    case base_texture::kind::cube:
      return 2;
    default:
      return 3;
  }
}

// `stages` is the count of stages a fixed pixel stage reads, or -1 behind a pixel shader,
// which may read the coordinate set of every stage the vertex feeds.
vertex_key build_vertex_key(const device::state& s, int stages) {
  // The key holds what shapes the generated source, while plain values such as colours and
  // matrices travel as uniforms. State that cannot matter is left at zero, so that draws differing
  // only there share one stage object. A current layout must be set before this is called.
  vertex_key k;
  const vertex_layout& l = *s.current_layout;
  std::uint64_t& g = k.general;
  put(g, key::rhw, l.rhw);
  put(g, key::normal, l.normal);
  put(g, key::diffuse, l.diffuse);
  put(g, key::specular_attr, l.specular);
  put(g, key::psize, l.psize);
  put(g, key::blend_weights, static_cast<std::uint64_t>(l.blend_weights));
  put(g, key::texcoords, static_cast<std::uint64_t>(l.texcoords));
  for (int i = 0; i < l.texcoords; ++i) {
    // Sizes 1 to 4 are stored as 0 to 3 to fit two bits. The floor of 1 keeps a size of 0 from
    // wrapping to a huge value that would overwrite the rest of the key.
    put(g, key::texcoord_sizes + 2 * i,
        static_cast<std::uint64_t>(std::max(1, int{l.texcoord_size[i]}) - 1));
  }
  auto v = [&](rs st) { return s.rs_value(st); };
  // Without normals a lit vertex gets the ambient and emissive parts only.
  if (v(rs::lighting) && !l.rhw) {
    // Transformed vertices are never lit, so their keys carry none of the lighting fields,
    // whatever the render states say.
    put(g, key::lighting, 1);
    put(g, key::local_viewer, v(rs::local_viewer) ? 1 : 0);
    put(g, key::normalize, v(rs::normalize_normals) ? 1 : 0);
    // A vertex colour counts only when the vertex has it.
    auto source = [&](rs st) -> std::uint64_t {
      const std::uint32_t src = v(st);
      // A source the vertex cannot supply falls back to the material, so the generated stage does
      // not read an attribute the layout lacks.
      if (!v(rs::color_vertex)) return value::mcs_material;
      if (src == value::mcs_color1 && !l.diffuse) return value::mcs_material;
      if (src == value::mcs_color2 && !l.specular) return value::mcs_material;
      return src & 3;
    };
    put(g, key::diffuse_source, source(rs::diffuse_material_source));
    put(g, key::ambient_source, source(rs::ambient_material_source));
    put(g, key::specular_source, source(rs::specular_material_source));
    put(g, key::emissive_source, source(rs::emissive_material_source));
    const std::size_t n = s.enabled_lights.size();
    put(g, key::light_count, n);
    // Two bits of type per light, in the order of enabled_lights. upload_lights fills its arrays
    // in the same order, so entry i of the uniforms matches the type compiled in for light i. The
    // checked lookup throws if an enabled index has no light.
    for (std::size_t i = 0; i < n; ++i) {
      const light& li = s.lights.at(s.enabled_lights[i]);
      put(k.lights, static_cast<int>(2 * i), static_cast<std::uint64_t>(li.type) & 3);
    }
  }
  if (v(rs::specular_enable)) put(g, key::specular_enable, 1);
  // Table fog takes precedence over vertex fog, so the vertex mode enters the key only when the
  // table mode is zero. epilogue_bits makes the same choice on the pixel side.
  if (v(rs::fog_enable) && !(v(rs::fog_table_mode) & 3) && !l.rhw) {
    put(g, key::fog_vertex, v(rs::fog_vertex_mode) & 3);
  }
  if (v(rs::point_scale_enable) && !l.rhw) put(g, key::point_scale, 1);
  const std::uint32_t blend_mode = v(rs::vertex_blend);
  // The weights used are capped by those the vertex carries: mode 3 on a layout with 2 weights is
  // stored as 2. Without weights the field stays zero, and find_program then uploads a single
  // world matrix.
  if (!l.rhw && blend_mode >= 1 && blend_mode <= 3 && l.blend_weights > 0) {
    put(g, key::vertex_blend,
        std::min<std::uint32_t>(blend_mode, static_cast<std::uint32_t>(l.blend_weights)));
  }
  for (int i = 0; i < max_texture_stages; ++i) {
    const std::uint32_t* st = s.stages[i];
    // Entry 11 holds two things: the coordinate set in its low bits and the generation mode from
    // bit 16 up.
    const std::uint32_t gen = (st[11] >> 16) & 7;
    // Behind a pixel shader a coordinate is made when the vertex has that set or the stage
    // generates one. With -1, two sets in the layout and no generation, stages 0 and 1 are made.
    // Stages not made keep a zero entry, so their leftover settings do not multiply the keys.
    const bool made = stages < 0 ? i < l.texcoords || gen != 0 : i < stages;
    if (!made) continue;
    k.coords[i] = static_cast<std::uint16_t>((st[11] & 7) << coord::set | gen << coord::gen |
                                             (st[24] & 7) << coord::tt_count | 1u << coord::made);
  }
  return k;
}

pixel_key build_pixel_key(const device::state& s) {
  pixel_key k;
  auto v = [&](rs st) { return s.rs_value(st); };
  if (v(rs::specular_enable)) put(k.general, key::specular_enable, 1);
  if (v(rs::point_sprite_enable)) put(k.general, key::point_sprite, 1);
  // Only the active stages are recorded. The others stay zero, so what is left in them does not
  // lead to another compile.
  const int n = active_stages(s);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t* st = s.stages[i];
    std::uint64_t& w = k.stages[i];
    put(w, key::color_op, st[1] & 31);
    put(w, key::color_arg1, arg_bits(st[2]));
    put(w, key::color_arg2, arg_bits(st[3]));
    put(w, key::color_arg0, arg_bits(st[26]));
    put(w, key::alpha_op, st[4] & 31);
    put(w, key::alpha_arg1, arg_bits(st[5]));
    put(w, key::alpha_arg2, arg_bits(st[6]));
    put(w, key::alpha_arg0, arg_bits(st[27]));
    put(w, key::tt_count, st[24] & 7);
    put(w, key::tt_projected, (st[24] & value::ttf_projected) ? 1 : 0);
    // Only the kind of texture is recorded, since the sampler type depends on it. Two textures of
    // one kind give the same key.
    put(w, key::tex_kind, texture_kind(s.textures[i]));
  }
  return k;
}

// The alpha test, and fog: by the table formula, else (with a vertex fog mode, or behind the
// fixed vertex stage, which always gives a factor) by the vertex stage's v_fog.
std::uint32_t epilogue_bits(const device::state& s, bool fixed_vertex) {
  std::uint64_t e = 0;
  auto v = [&](rs st) { return s.rs_value(st); };
  // A test that always passes is treated as no test, so both share an epilogue. The reference
  // value is a uniform, so changing it needs no new program.
  if (v(rs::alpha_test_enable) && v(rs::alpha_func) != value::cmp_always) {
    put(e, epilogue::alpha_test, 1);
    put(e, epilogue::alpha_func, v(rs::alpha_func) & 15);
  }
  if (v(rs::fog_enable)) {
    if (const std::uint32_t table = v(rs::fog_table_mode) & 3) {
      put(e, epilogue::fog_table, table);
      // Recorded only with table fog, so a change of projection type does not split the other
      // epilogues.
      put(e, epilogue::affine, s.affine_projection ? 1 : 0);
    } else if (fixed_vertex || (v(rs::fog_vertex_mode) & 3)) {
      put(e, epilogue::fog_vertex, 1);
    }
  }
  return static_cast<std::uint32_t>(e);
}

// ---- Stage objects and links -------------------------------------------------------------

// A driver's log as one line.
std::string one_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void report(device::state& s, const std::string& line) {
  if (s.log) s.log(line);
}

// The stage object of a key, compiled on first use (0 when the driver refuses it).
template <class key_type, class map_type>
const device::state::fixed_stage& fixed_stage_of(device::state& s, map_type& stages,
                                                 const key_type& k, GLenum kind,
                                                 std::string (*source)(const key_type&)) {
  auto it = stages.find(k);
  if (it != stages.end()) return it->second;
  std::string log;
  device::state::fixed_stage stage;
  // A failed compile is stored too, with object 0, so a bad key costs one compile and one report
  // and not one for every draw.
  stage.gl = compile_shader(kind, source(k).c_str(), &log);
  // Program keys use this serial and not the GL name, because GL may hand out the name of a
  // deleted shader again and an old program would then match a new stage.
  stage.serial = s.next_serial++;
  if (!stage.gl) report(s, "Failed to compile a fixed-function stage: " + one_line(log));
  return stages.emplace(k, stage).first->second;
}

GLuint pixel_epilogue(device::state& s, std::uint32_t bits_in) {
  // Every program gets an epilogue object, even for bits of 0 with no alpha test and no fog. A
  // failure is cached as 0, as with the fixed stages.
  auto it = s.pixel_epilogues.find(bits_in);
  if (it != s.pixel_epilogues.end()) return it->second;
  std::string log;
  const GLuint gl =
      compile_shader(GL_FRAGMENT_SHADER, pixel_epilogue_source(bits_in).c_str(), &log);
  if (!gl) report(s, "Failed to compile a pixel epilogue: " + one_line(log));
  s.pixel_epilogues.emplace(bits_in, gl);
  return gl;
}

void forget_retired_stages(device::state& s) {
  std::vector<std::uint32_t> retired;
  {
    // The list is taken by a swap, so the lock is not held during the GL deletions that follow.
    std::lock_guard<std::mutex> lock(s.shader_mutex);
    retired.swap(s.retired_stages);
  }
  for (std::uint32_t serial : retired) forget_stage(s, serial);
}

// The program of the bound stages and the state they depend on, linked on first use. A
// combination that does not link is kept (without a program) and reported once.
linked_program* find_program(device::state& s) {
  forget_retired_stages(s);
  const bool fixed_vertex = s.vshader == nullptr, fixed_pixel = s.pshader == nullptr;
  // Slot 0 is the stage itself and slot 1 its epilogue.
  GLuint vertex_objects[2] = {}, pixel_objects[2] = {};
  program_key k;
  if (fixed_vertex) {
    const vertex_key vk = build_vertex_key(s, fixed_pixel ? active_stages(s) : -1);
    const auto& stage =
        fixed_stage_of(s, s.vertex_stages, vk, GL_VERTEX_SHADER, &vertex_stage_source);
    vertex_objects[0] = stage.gl;
    k.vertex = stage.serial;
    // Blending by n weights uses n + 1 matrices, but the whole array is sent for any blending
    // stage. upload_groups reads this count, so it has to be set before the upload.
    s.blend_matrices = bits(vk.general, key::vertex_blend, 2) ? max_blend_matrices : 1;
  } else {
    // The shader's fence must have passed before its object is attached to a program here.
    wait_fence(s.vshader->fence_);
    vertex_objects[0] = s.vshader->gl_;
    // Only a vertex shader object gets a separate vertex epilogue. Behind a fixed vertex stage
    // this slot stays 0, which selects the link with three objects below.
    vertex_objects[1] = s.vertex_epilogue;
    k.vertex = s.vshader->serial_;
    s.blend_matrices = 1;
  }
  if (fixed_pixel) {
    const auto& stage = fixed_stage_of(s, s.pixel_stages, build_pixel_key(s), GL_FRAGMENT_SHADER,
                                       &pixel_stage_source);
    pixel_objects[0] = stage.gl;
    k.pixel = stage.serial;
  } else {
    wait_fence(s.pshader->fence_);
    pixel_objects[0] = s.pshader->gl_;
    k.pixel = s.pshader->serial_;
  }
  // The epilogue completes the key, so the same two stages may own several programs, one for each
  // mix of alpha test and fog.
  k.epilogue = epilogue_bits(s, fixed_vertex);
  auto it = s.programs.find(k);
  if (it != s.programs.end()) return &it->second;
  pixel_objects[1] = pixel_epilogue(s, k.epilogue);
  linked_program p;
  // If an object is missing its compile has already been reported, so the link is skipped without
  // another message and the empty entry is cached.
  if (vertex_objects[0] && pixel_objects[0] && pixel_objects[1]) {
    std::string log;
    p.gl =
        vertex_objects[1]
            ? link_shaders(
                  {vertex_objects[0], vertex_objects[1], pixel_objects[0], pixel_objects[1]}, &log)
            : link_shaders({vertex_objects[0], pixel_objects[0], pixel_objects[1]}, &log);
    if (p.gl) {
      describe_program(p);
      // describe_program leaves the new program in use, so the record must follow. apply_program
      // then sees that it is bound and skips a second glUseProgram.
      s.bound_program = p.gl;
    } else {
      report(s, "Failed to link shader stages: " + one_line(log));
    }
  }
  // s.current keeps this address, so entries must not move while they are in the map. forget_stage
  // and release_programs clear the pointer when they remove them.
  return &s.programs.emplace(k, p).first->second;
}

// ---- Uniforms ----------------------------------------------------------------------------

void color4(argb c, float out[4]) {
  // The packed colour has alpha in its top byte, while the uniform wants red first: 0x80FF0000
  // becomes 1, 0, 0, 0.502.
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = ((c >> 24) & 255) / 255.0f;
}

// The inverse transpose of the upper 3x3 (row-vector form), as 9 floats for a mat3 uniform.
void normal_matrix(const math::matrix& m, float out[9]) {
  const float(&a)[4][4] = m.m;
  // Cofactors of the upper 3x3, with the signs already folded into the order of each product.
  const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const float c10 = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  const float c11 = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  const float c12 = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  const float c20 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  const float c21 = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  const float c22 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  // A matrix that flattens space has no inverse, so its cofactors are used undivided, which keeps
  // the result finite. In the normal case a uniform scale of 2 gives cofactors of 4 and a
  // determinant of 8, hence 0.5 on the diagonal.
  det = std::fabs(det) < 1e-20f ? 1.0f : 1.0f / det;
  // The cofactor matrix divided by the determinant is the inverse transpose.
  const float r[9] = {c00, c01, c02, c10, c11, c12, c20, c21, c22};
  for (int i = 0; i < 9; ++i) out[i] = r[i] * det;
}

// The location and declared size of a register array ("c" or "pc"), or -1 when unused.
void register_array(GLuint program, const char* array, int& location, int& count) {
  // The active uniforms are walked because a location lookup alone does not give the array size.
  // If nothing matches, location and count keep the values the caller passed in.
  GLint uniforms = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  const std::size_t n = std::strlen(array);
  for (GLint i = 0; i < uniforms; ++i) {
    char name[64] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    // GL reports an array as its name followed by [0]. Testing the character after the prefix
    // keeps "c" from matching a longer name that merely starts with c.
    if (type == GL_FLOAT_VEC4 && std::strncmp(name, array, n) == 0 &&
        (name[n] == 0 || name[n] == '[')) {
      location = glGetUniformLocation(program, array);
      // The cap keeps the later upload from reading past the constants the device stores.
      count = std::min<int>(size, shader_constant_count);
    }
  }
}

bool any(std::initializer_list<GLint> locations) {
  for (GLint l : locations) {
    if (l >= 0) return true;
  }
  return false;
}

// The planes of the enabled clip planes in clip space: a world plane p becomes
// inverse(view x projection) p, so that it can be tested against any stage's gl_Position.
// Planes that are off keep every point (some drivers clip by every distance written).
void update_clip_space(device::state& s) {
  // The result is shared by all programs, so the inverse is computed once per change of the group
  // and not once per program. Whatever changes the view, the projection, the planes or their mask
  // has to raise this serial.
  if (s.clip_space_serial == s.group_serial[g_clip_space]) return;
  // Recorded before the early returns, so a camera that cannot be inverted is not tried again
  // until something changes.
  s.clip_space_serial = s.group_serial[g_clip_space];
  const std::uint32_t mask = s.rs_value(rs::clip_plane_enable);
  // The dot product with this plane is just the w of the point, which is positive in front of the
  // eye.
  for (math::plane& p : s.clip_space_planes) p = {0.0f, 0.0f, 0.0f, 1.0f};
  if (!(mask & ((1u << max_clip_planes) - 1))) return;
  math::matrix inverse;
  if (!math::matrix_inverse(inverse, math::matrix_multiply(s.view, s.projection))) {
    if (!s.singular_camera_logged) {
      // Logged once per device, since such a camera could otherwise fill the log frame after
      // frame.
      report(s, "Clip planes are off: the view and projection cannot be inverted");
      s.singular_camera_logged = true;
    }
    return;
  }
  for (int i = 0; i < max_clip_planes; ++i) {
    if (!(mask & (1u << i))) continue;
    const float w[4] = {s.clip_planes[i].a, s.clip_planes[i].b, s.clip_planes[i].c,
                        s.clip_planes[i].d};
    float c[4] = {};
    for (int r = 0; r < 4; ++r) {
      // Points are row vectors, so a clip-space point q equals p times the camera matrix. The
      // distance p.w is then q times the inverse times w, which makes the new plane the inverse
      // applied to w as a column.
      for (int j = 0; j < 4; ++j) c[r] += inverse.m[r][j] * w[j];
    }
    s.clip_space_planes[i] = {c[0], c[1], c[2], c[3]};
  }
}

void upload_lights(device::state& s, const linked_program& p) {
  // Lights are moved into view space here, so a change of view has to raise the serial of this
  // group as well as that of the camera. The arrays hold max_lights entries, and enabled_lights
  // must stay within that.
  const std::size_t n = s.enabled_lights.size();
  float pos[max_lights * 4] = {}, dir[max_lights * 4] = {}, dif[max_lights * 4] = {},
                         spe[max_lights * 4] = {}, amb[max_lights * 4] = {},
                         att[max_lights * 4] = {}, spot[max_lights * 4] = {};
  const float(&v)[4][4] = s.view.m;
  for (std::size_t i = 0; i < n; ++i) {
    const light& l = s.lights.at(s.enabled_lights[i]);
    const math::vector3& P = l.position;
    const math::vector3& D = l.direction;
    for (int c = 0; c < 3; ++c) {
      // Only the position adds the translation row of the view. The direction must turn with the
      // camera but not move with it.
      pos[i * 4 + c] = P.x * v[0][c] + P.y * v[1][c] + P.z * v[2][c] + v[3][c];
      dir[i * 4 + c] = D.x * v[0][c] + D.y * v[1][c] + D.z * v[2][c];
    }
    const color_value* cs[3] = {&l.diffuse, &l.specular, &l.ambient};
    float* outs[3] = {dif, spe, amb};
    for (int j = 0; j < 3; ++j) {
      outs[j][i * 4 + 0] = cs[j]->r;
      outs[j][i * 4 + 1] = cs[j]->g;
      outs[j][i * 4 + 2] = cs[j]->b;
      outs[j][i * 4 + 3] = cs[j]->a;
    }
    att[i * 4 + 0] = l.attenuation0;
    att[i * 4 + 1] = l.attenuation1;
    att[i * 4 + 2] = l.attenuation2;
    att[i * 4 + 3] = l.range;
    // The cone angles are full angles, while a shader compares against the axis, hence the half. A
    // phi of 90 degrees is sent as cos 45, about 0.707.
    spot[i * 4 + 0] = std::cos(l.theta * 0.5f);
    spot[i * 4 + 1] = std::cos(l.phi * 0.5f);
    spot[i * 4 + 2] = l.falloff;
  }
  // With no lights enabled one zeroed entry is still sent, so the first element does not keep an
  // old light.
  const GLsizei cnt = static_cast<GLsizei>(std::max<std::size_t>(n, 1));
  glUniform4fv(p.light_position, cnt, pos);
  glUniform4fv(p.light_direction, cnt, dir);
  glUniform4fv(p.light_diffuse, cnt, dif);
  glUniform4fv(p.light_specular, cnt, spe);
  glUniform4fv(p.light_ambient, cnt, amb);
  glUniform4fv(p.light_attenuation, cnt, att);
  glUniform4fv(p.light_spot, cnt, spot);
}

void upload_material(device::state& s, const linked_program& p) {
  const material& m = s.mat;
  // GL ignores an upload to location -1, so uniforms the linker dropped need no test here or in
  // the other uploads.
  glUniform4f(p.material_diffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
  glUniform4f(p.material_ambient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
  glUniform4f(p.material_specular, m.specular.r, m.specular.g, m.specular.b, m.specular.a);
  glUniform4f(p.material_emissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
  glUniform1f(p.material_power, m.power);
  float ga[4];
  // The global ambient colour is a render state but belongs to the material group, so setting it
  // has to raise that serial.
  color4(s.rs_value(rs::ambient), ga);
  glUniform4fv(p.global_ambient, 1, ga);
}

void upload_misc(device::state& s, const linked_program& p) {
  float tf[4];
  color4(s.rs_value(rs::texture_factor), tf);
  glUniform4fv(p.texture_factor, 1, tf);
  // The reference is sent on the 0 to 255 scale and not as a fraction.
  glUniform1f(p.alpha_ref, static_cast<float>(s.rs_value(rs::alpha_ref) & 0xFF));
  glUniform4f(p.viewport, static_cast<float>(s.vp.x), static_cast<float>(s.vp.y),
              static_cast<float>(s.vp.width), static_cast<float>(s.vp.height));
  glUniform3f(p.point, s.rs_float(rs::point_size), s.rs_float(rs::point_size_min),
              s.rs_float(rs::point_size_max));
  glUniform3f(p.point_scale, s.rs_float(rs::point_scale_a), s.rs_float(rs::point_scale_b),
              s.rs_float(rs::point_scale_c));
}

void upload_groups(device::state& s, linked_program& p) {
  std::uint32_t* up = p.uploaded;
  const std::uint32_t* gs = s.group_serial;
  // GL keeps uniform values inside each program, so a program that was idle needs only the groups
  // whose serial has moved since its last upload. Groups it does not use are never sent.
  auto stale = [&](uniform_group g) { return (p.uses & (1u << g)) && up[g] != gs[g]; };
  const bool world = stale(g_world), camera = stale(g_camera);
  // The normal matrix depends on both groups, so a change in either one recomputes it, while the
  // plain matrices are sent only for the group that changed.
  if (world || camera) {
    const int n = s.blend_matrices;
    // The matrices are row-vector form stored by rows. Sent without a transpose, each row becomes
    // a GLSL column, so matrix times vector in the shader gives the same result.
    if (world) glUniformMatrix4fv(p.world, n, GL_FALSE, &s.world[0].m[0][0]);
    if (camera) {
      glUniformMatrix4fv(p.view, 1, GL_FALSE, &s.view.m[0][0]);
      glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
    }
    if (p.normal_matrix >= 0) {
      float normals[max_blend_matrices * 9];
      for (int i = 0; i < n; ++i) {
        // Normals go through world and view, which puts them in the same space as the lights from
        // upload_lights.
        normal_matrix(math::matrix_multiply(s.world[i], s.view), normals + 9 * i);
      }
      glUniformMatrix3fv(p.normal_matrix, n, GL_FALSE, normals);
    }
    // Both can be marked here: a group that was not stale was either up to date already or is not
    // used by this program.
    up[g_world] = gs[g_world];
    up[g_camera] = gs[g_camera];
  }
  if (stale(g_lights)) {
    upload_lights(s, p);
    up[g_lights] = gs[g_lights];
  }
  if (stale(g_material)) {
    upload_material(s, p);
    up[g_material] = gs[g_material];
  }
  if (stale(g_fog)) {
    float c[4];
    color4(s.rs_value(rs::fog_color), c);
    glUniform4fv(p.fog_color, 1, c);
    glUniform3f(p.fog_params, s.rs_float(rs::fog_start), s.rs_float(rs::fog_end),
                s.rs_float(rs::fog_density));
    glUniform1i(p.fog_enable, s.rs_value(rs::fog_enable) ? 1 : 0);
    up[g_fog] = gs[g_fog];
  }
  if (stale(g_misc)) {
    upload_misc(s, p);
    up[g_misc] = gs[g_misc];
  }
  if (stale(g_texture_matrices)) {
    glUniformMatrix4fv(p.texture_matrix, max_texture_stages, GL_FALSE,
                       &s.texture_matrices[0].m[0][0]);
    up[g_texture_matrices] = gs[g_texture_matrices];
  }
  if (stale(g_clip)) {
    math::plane planes[max_clip_planes];
    const std::uint32_t mask = s.rs_value(rs::clip_plane_enable);
    for (int i = 0; i < max_clip_planes; ++i) {
      // These planes stay in world space, unlike those of the next group. A disabled plane gives a
      // distance of 1 for any point with w of 1.
      planes[i] = (mask & (1u << i)) ? s.clip_planes[i] : math::plane{0.0f, 0.0f, 0.0f, 1.0f};
    }
    glUniform4fv(p.clip_plane, max_clip_planes, &planes[0].a);
    up[g_clip] = gs[g_clip];
  }
  if (stale(g_clip_space)) {
    // Has to come before the upload, since another program may have been the last to refresh the
    // shared planes.
    update_clip_space(s);
    glUniform4fv(p.clip_space, max_clip_planes, &s.clip_space_planes[0].a);
    up[g_clip_space] = gs[g_clip_space];
  }
  if (stale(g_vs_constants)) {
    // Sends just the registers the program declares, as counted by register_array, so a short
    // shader does not pay for the full set.
    glUniform4fv(p.vertex_constants, p.vertex_count, s.vs_constants.data());
    up[g_vs_constants] = gs[g_vs_constants];
  }
  if (stale(g_ps_constants)) {
    glUniform4fv(p.pixel_constants, p.pixel_count, s.ps_constants.data());
    up[g_ps_constants] = gs[g_ps_constants];
  }
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------------

GLuint compile_shader(GLenum kind, const char* text, std::string* log) {
  const GLuint sh = glCreateShader(kind);
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0, length = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminating null, so 1 means an empty log. The text is
  // appended, and warnings from a successful compile reach the caller too.
  if (log && length > 1) {
    std::string text_log(static_cast<std::size_t>(length), '\0');
    glGetShaderInfoLog(sh, length, nullptr, text_log.data());
    *log += text_log.c_str();
  }
  if (!ok) {
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

GLuint link_shaders(std::initializer_list<GLuint> shaders, std::string* log) {
  const GLuint p = glCreateProgram();
  for (GLuint sh : shaders) glAttachShader(p, sh);
  glLinkProgram(p);
  // Detached whether or not the link worked, so that a shader deleted later is really freed and
  // does not live on until the program goes.
  for (GLuint sh : shaders) glDetachShader(p, sh);
  GLint ok = 0, length = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
  if (log && length > 1) {
    std::string text_log(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(p, length, nullptr, text_log.data());
    *log += text_log.c_str();
  }
  if (!ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void describe_program(linked_program& p) {
  const GLuint g = p.gl;
  // A uniform that the linker removed as unused gives -1, and the group mask below is built from
  // that.
  auto at = [g](const char* name) { return glGetUniformLocation(g, name); };
  p.world = at("u_world");
  p.view = at("u_view");
  p.projection = at("u_projection");
  p.normal_matrix = at("u_normal");
  p.light_position = at("u_light_position");
  p.light_direction = at("u_light_direction");
  p.light_diffuse = at("u_light_diffuse");
  p.light_specular = at("u_light_specular");
  p.light_ambient = at("u_light_ambient");
  p.light_attenuation = at("u_light_attenuation");
  p.light_spot = at("u_light_spot");
  p.material_diffuse = at("u_material_diffuse");
  p.material_ambient = at("u_material_ambient");
  p.material_specular = at("u_material_specular");
  p.material_emissive = at("u_material_emissive");
  p.material_power = at("u_material_power");
  p.global_ambient = at("u_global_ambient");
  p.fog_color = at("u_fog_color");
  p.fog_params = at("u_fog");
  p.fog_enable = at("u_fog_enable");
  p.texture_factor = at("u_texture_factor");
  p.alpha_ref = at("u_alpha_ref");
  p.viewport = at("u_viewport");
  p.point = at("u_point");
  p.point_scale = at("u_point_scale");
  p.texture_matrix = at("u_texture_matrix");
  p.clip_plane = at("u_clip_plane");
  p.clip_space = at("u_clip_space");
  register_array(g, "c", p.vertex_constants, p.vertex_count);
  register_array(g, "pc", p.pixel_constants, p.pixel_count);
  const auto use = [&](uniform_group group, std::initializer_list<GLint> locations) {
    // A group counts as used if at least one of its uniforms survived the link. The normal matrix
    // is listed under both world and camera, so a program that reads nothing else from them is
    // still refreshed when either changes.
    if (any(locations)) p.uses |= 1u << group;
  };
  use(g_world, {p.world, p.normal_matrix});
  use(g_camera, {p.view, p.projection, p.normal_matrix});
  use(g_lights, {p.light_position, p.light_direction, p.light_diffuse, p.light_specular,
                 p.light_ambient, p.light_attenuation, p.light_spot});
  use(g_material, {p.material_diffuse, p.material_ambient, p.material_specular, p.material_emissive,
                   p.material_power, p.global_ambient});
  use(g_fog, {p.fog_color, p.fog_params, p.fog_enable});
  use(g_misc, {p.texture_factor, p.alpha_ref, p.viewport, p.point, p.point_scale});
  use(g_texture_matrices, {p.texture_matrix});
  use(g_clip, {p.clip_plane});
  use(g_clip_space, {p.clip_space});
  use(g_vs_constants, {p.vertex_constants});
  use(g_ps_constants, {p.pixel_constants});
  // glUniform acts on the program in use, so it must be bound first. It stays bound afterwards,
  // and the caller has to record that.
  glUseProgram(g);
  for (int i = 0; i < max_samplers; ++i) {
    // Sampler i reads texture unit i, and this is set once because the program keeps the value.
    // The name has room for one digit, so max_samplers must not exceed 10.
    const char name[3] = {'s', static_cast<char>('0' + i), '\0'};
    const GLint loc = at(name);
    if (loc >= 0) glUniform1i(loc, i);
  }
}

bool init_programs(device::state& s) {
  s.vertex_epilogue =
      compile_shader(GL_VERTEX_SHADER, vertex_epilogue_source(true).c_str(), nullptr);
  s.pair_epilogue =
      compile_shader(GL_VERTEX_SHADER, vertex_epilogue_source(false).c_str(), nullptr);
  // Loader contexts attach them too.
  glFlush();
  // Either epilogue failing makes the whole call fail. The one that compiled is still held until
  // release_programs.
  return s.vertex_epilogue && s.pair_epilogue;
}

void release_programs(device::state& s) {
  // GL ignores deletion of name 0, so cached failures need no test in these loops.
  for (auto& [k, p] : s.programs) glDeleteProgram(p.gl);
  for (auto& [k, st] : s.vertex_stages) glDeleteShader(st.gl);
  for (auto& [k, st] : s.pixel_stages) glDeleteShader(st.gl);
  for (auto& [k, gl] : s.pixel_epilogues) glDeleteShader(gl);
  glDeleteShader(s.vertex_epilogue);
  glDeleteShader(s.pair_epilogue);
  s.programs.clear();
  s.vertex_stages.clear();
  s.pixel_stages.clear();
  s.pixel_epilogues.clear();
  // It pointed into the map that was just cleared.
  s.current = nullptr;
}

void forget_stage(device::state& s, std::uint32_t serial) {
  for (auto it = s.programs.begin(); it != s.programs.end();) {
    if (it->first.vertex == serial || it->first.pixel == serial) {
      // GL may give the freed name to a later program, and apply_program would then take that one
      // for already bound.
      if (s.bound_program == it->second.gl) s.bound_program = 0;
      // Cleared before the entry goes, which also makes apply_program look up a program again even
      // if no state changed.
      if (s.current == &it->second) s.current = nullptr;
      glDeleteProgram(it->second.gl);
      it = s.programs.erase(it);
    } else {
      ++it;
    }
  }
}

bool apply_program(device::state& s) {
  linked_program* p = nullptr;
  if (s.program) {
    // A linked pair brings its own program and bypasses the key, and its fence has to pass before
    // the program is used here.
    wait_fence(s.program->fence_);
    p = s.program->linked_.get();
  } else {
    // The lookup is skipped while nothing in the key has changed, so any change to state read by
    // the key builders has to set key_dirty.
    if (s.key_dirty || !s.current) {
      s.current = find_program(s);
      s.key_dirty = false;
    }
    p = s.current;
  }
  // Returns before binding anything, so the previous program stays in use and the caller must skip
  // the draw.
  if (!p->gl) return false;
  if (s.bound_program != p->gl) glUseProgram(p->gl);
  s.bound_program = p->gl;
  // Comes after the bind, because the uploads go to the program in use.
  upload_groups(s, *p);
  return true;
}

std::size_t device::program_count() const {
  // Includes combinations that failed to link, which are cached as well, but not the programs of
  // linked pairs.
  return s_->programs.size();
}

}  // namespace platform::gfx
