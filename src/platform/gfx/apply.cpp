// Applying the recorded state before a draw: only what changed reaches GL, and the
// fixed-function program is looked up again only when a state of its key changed; each
// program receives the uniform groups that changed since it last drew.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

math::matrix multiply(const math::matrix& a, const math::matrix& b) {
  math::matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// The inverse transpose of the upper 3x3 (row-vector form), as 9 floats for a mat3 uniform.
void normal_matrix(const math::matrix& m, float out[9]) {
  const float(&a)[4][4] = m.m;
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
  det = std::fabs(det) < 1e-20f ? 1.0f : 1.0f / det;
  // The cofactor matrix divided by the determinant is the inverse transpose.
  const float r[9] = {c00, c01, c02, c10, c11, c12, c20, c21, c22};
  for (int i = 0; i < 9; ++i) out[i] = r[i] * det;
}

void color4(argb c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = ((c >> 24) & 255) / 255.0f;
}

GLenum compare(std::uint32_t f) {
  static constexpr GLenum table[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f < 9 ? table[f] : GL_ALWAYS;
}

GLenum blend(std::uint32_t b) {
  switch (b) {
    case value::blend_zero:
      return GL_ZERO;
    case value::blend_one:
      return GL_ONE;
    case value::blend_src_color:
      return GL_SRC_COLOR;
    case value::blend_inv_src_color:
      return GL_ONE_MINUS_SRC_COLOR;
    case value::blend_src_alpha:
      return GL_SRC_ALPHA;
    case value::blend_inv_src_alpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case value::blend_dest_alpha:
      return GL_DST_ALPHA;
    case value::blend_inv_dest_alpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case value::blend_dest_color:
      return GL_DST_COLOR;
    case value::blend_inv_dest_color:
      return GL_ONE_MINUS_DST_COLOR;
    case value::blend_src_alpha_sat:
      return GL_SRC_ALPHA_SATURATE;
    case value::blend_factor:
      return GL_CONSTANT_COLOR;
    case value::blend_inv_factor:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum blend_equation(std::uint32_t op) {
  switch (op) {
    case value::blend_op_subtract:
      return GL_FUNC_SUBTRACT;
    case value::blend_op_rev_subtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case value::blend_op_min:
      return GL_MIN;
    case value::blend_op_max:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

GLenum stencil_op(std::uint32_t op) {
  switch (op) {
    case value::stencil_zero:
      return GL_ZERO;
    case value::stencil_replace:
      return GL_REPLACE;
    case value::stencil_incr_sat:
      return GL_INCR;
    case value::stencil_decr_sat:
      return GL_DECR;
    case value::stencil_invert:
      return GL_INVERT;
    case value::stencil_incr:
      return GL_INCR_WRAP;
    case value::stencil_decr:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

GLenum address(std::uint32_t a) {
  switch (a) {
    case value::address_mirror:
      return GL_MIRRORED_REPEAT;
    case value::address_clamp:
      return GL_CLAMP_TO_EDGE;
    case value::address_border:
      return GL_CLAMP_TO_BORDER;
    case value::address_mirror_once:
      return GL_MIRRORED_REPEAT;
    default:
      return GL_REPEAT;
  }
}

// Which part of the applied state a render state belongs to.

void apply_gl_state(device::state& s, std::uint32_t i) {
  auto v = [&](rs st) { return s.rs_value(st); };
  switch (static_cast<rs>(i)) {
    case rs::zenable:
      if (v(rs::zenable) != 0 && s.depth_stencil)
        glEnable(GL_DEPTH_TEST);
      else
        glDisable(GL_DEPTH_TEST);
      break;
    case rs::zwrite_enable:
      glDepthMask(v(rs::zwrite_enable) ? GL_TRUE : GL_FALSE);
      break;
    case rs::zfunc:
      glDepthFunc(compare(v(rs::zfunc)));
      break;
    case rs::fill_mode:
      glPolygonMode(GL_FRONT_AND_BACK, v(rs::fill_mode) == value::fill_wireframe ? GL_LINE
                                       : v(rs::fill_mode) == value::fill_point   ? GL_POINT
                                                                                 : GL_FILL);
      break;
    case rs::cull_mode:
      // Faces clockwise on screen are front faces (GL judges winding after the top-left
      // origin flip, so its clockwise is the screen's).
      if (v(rs::cull_mode) == value::cull_none) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(v(rs::cull_mode) == value::cull_ccw ? GL_BACK : GL_FRONT);
      }
      break;
    case rs::alpha_blend_enable:
      if (v(rs::alpha_blend_enable))
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      break;
    case rs::src_blend:
    case rs::dest_blend:
      glBlendFunc(blend(v(rs::src_blend)), blend(v(rs::dest_blend)));
      break;
    case rs::blend_op:
      glBlendEquation(blend_equation(v(rs::blend_op)));
      break;
    case rs::blend_factor: {
      float c[4];
      color4(v(rs::blend_factor), c);
      glBlendColor(c[0], c[1], c[2], c[3]);
      break;
    }
    case rs::stencil_enable:
      if (v(rs::stencil_enable))
        glEnable(GL_STENCIL_TEST);
      else
        glDisable(GL_STENCIL_TEST);
      break;
    case rs::stencil_func:
    case rs::stencil_ref:
    case rs::stencil_mask:
      glStencilFunc(compare(v(rs::stencil_func)), static_cast<GLint>(v(rs::stencil_ref)),
                    v(rs::stencil_mask));
      break;
    case rs::stencil_fail:
    case rs::stencil_zfail:
    case rs::stencil_pass:
      glStencilOp(stencil_op(v(rs::stencil_fail)), stencil_op(v(rs::stencil_zfail)),
                  stencil_op(v(rs::stencil_pass)));
      break;
    case rs::stencil_write_mask:
      glStencilMask(v(rs::stencil_write_mask));
      break;
    case rs::clip_plane_enable:
      for (int p = 0; p < max_clip_planes; ++p) {
        if (v(rs::clip_plane_enable) & (1u << p))
          glEnable(GL_CLIP_DISTANCE0 + p);
        else
          glDisable(GL_CLIP_DISTANCE0 + p);
      }
      break;
    case rs::multisample_antialias:
      if (v(rs::multisample_antialias))
        glEnable(GL_MULTISAMPLE);
      else
        glDisable(GL_MULTISAMPLE);
      break;
    case rs::color_write_enable: {
      const std::uint32_t m = v(rs::color_write_enable);
      glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE,
                  m & 4 ? GL_TRUE : GL_FALSE, m & 8 ? GL_TRUE : GL_FALSE);
      break;
    }
    case rs::depth_bias:
    case rs::slope_scale_depth_bias: {
      const float bias = s.rs_float(rs::depth_bias), slope = s.rs_float(rs::slope_scale_depth_bias);
      if (bias == 0.0f && slope == 0.0f) {
        glDisable(GL_POLYGON_OFFSET_FILL);
      } else {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias * 16777215.0f);  // bias is in depth units of 0..1
      }
      break;
    }
    default:
      break;
  }
}

void apply_sampler(device::state& s, int i) {
  const std::uint32_t* smp = s.samplers[i];
  const GLuint so = s.sampler_objects[i];
  const bool mips = smp[7] != value::filter_none;
  const bool linear_min = smp[6] >= value::filter_linear;
  const bool linear_mip = smp[7] >= value::filter_linear;
  const GLenum min = !mips ? (linear_min ? GL_LINEAR : GL_NEAREST)
                     : linear_min
                         ? (linear_mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                         : (linear_mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
  glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER,
                      smp[5] >= value::filter_linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(so, GL_TEXTURE_WRAP_S, static_cast<GLint>(address(smp[1])));
  glSamplerParameteri(so, GL_TEXTURE_WRAP_T, static_cast<GLint>(address(smp[2])));
  glSamplerParameteri(so, GL_TEXTURE_WRAP_R, static_cast<GLint>(address(smp[3])));
  float border[4];
  color4(smp[4], border);
  glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, border);
  float bias = 0.0f;
  std::memcpy(&bias, &smp[8], 4);
  glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, bias);
  glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, static_cast<float>(smp[9]));
  if (smp[6] == value::filter_anisotropic && s.device_caps.max_anisotropy > 1) {
    glSamplerParameterf(so, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::max(1u, smp[10])));
  }
}

std::uint64_t arg_bits(std::uint32_t a) {
  return a & 0x3F;
}

ff_key build_key(const device::state& s) {
  ff_key k;
  const vertex_layout& l = *s.current_layout;
  auto put = [](std::uint64_t& w, int at, std::uint64_t v) { w |= v << at; };
  std::uint64_t& g = k.general;
  put(g, key::rhw, l.rhw);
  put(g, key::normal, l.normal);
  put(g, key::diffuse, l.diffuse);
  put(g, key::specular_attr, l.specular);
  put(g, key::psize, l.psize);
  put(g, key::blend_weights, static_cast<std::uint64_t>(l.blend_weights));
  put(g, key::texcoords, static_cast<std::uint64_t>(l.texcoords));
  for (int i = 0; i < l.texcoords; ++i) {
    put(g, key::texcoord_sizes + 2 * i,
        static_cast<std::uint64_t>(std::max(1, int{l.texcoord_size[i]}) - 1));
  }
  auto v = [&](rs st) { return s.rs_value(st); };
  // Without normals a lit vertex gets the ambient and emissive parts only.
  const bool lit = v(rs::lighting) && !l.rhw;
  if (lit) {
    put(g, key::lighting, 1);
    put(g, key::local_viewer, v(rs::local_viewer) ? 1 : 0);
    put(g, key::normalize, v(rs::normalize_normals) ? 1 : 0);
    // A vertex colour counts only when the vertex has it.
    auto source = [&](rs st) -> std::uint64_t {
      const std::uint32_t src = v(st);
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
    for (std::size_t i = 0; i < n; ++i) {
      const light& li = s.lights.at(s.enabled_lights[i]);
      put(k.lights, static_cast<int>(2 * i), static_cast<std::uint64_t>(li.type) & 3);
    }
  }
  if (v(rs::specular_enable)) put(g, key::specular_enable, 1);
  if (v(rs::fog_enable)) {
    put(g, key::fog_enable, 1);
    put(g, key::fog_table, v(rs::fog_table_mode) & 3);
    put(g, key::fog_vertex, l.rhw ? 0 : v(rs::fog_vertex_mode) & 3);
  }
  if (v(rs::alpha_test_enable) && v(rs::alpha_func) != value::cmp_always) {
    put(g, key::alpha_test, 1);
    put(g, key::alpha_func, v(rs::alpha_func) & 15);
  }
  if (v(rs::point_sprite_enable)) put(g, key::point_sprite, 1);
  if (v(rs::point_scale_enable) && !l.rhw) put(g, key::point_scale, 1);
  const std::uint32_t blend_mode = v(rs::vertex_blend);
  if (!l.rhw && blend_mode >= 1 && blend_mode <= 3 && l.blend_weights > 0) {
    put(g, key::vertex_blend,
        std::min<std::uint32_t>(blend_mode, static_cast<std::uint32_t>(l.blend_weights)));
  }
  for (int i = 0; i < max_texture_stages; ++i) {
    const std::uint32_t* st = s.stages[i];
    if (st[1] == value::top_disable || st[1] == 0) break;
    std::uint64_t& w = k.stages[i];
    put(w, key::color_op, st[1] & 31);
    put(w, key::color_arg1, arg_bits(st[2]));
    put(w, key::color_arg2, arg_bits(st[3]));
    put(w, key::color_arg0, arg_bits(st[26]));
    put(w, key::alpha_op, st[4] & 31);
    put(w, key::alpha_arg1, arg_bits(st[5]));
    put(w, key::alpha_arg2, arg_bits(st[6]));
    put(w, key::alpha_arg0, arg_bits(st[27]));
    put(w, key::tc_set, st[11] & 7);
    put(w, key::tc_gen, (st[11] >> 16) & 7);
    put(w, key::tt_count, st[24] & 7);
    put(w, key::tt_projected, (st[24] & value::ttf_projected) ? 1 : 0);
    const base_texture* t = s.textures[i];
    put(w, key::tex_kind,
        !t                                      ? 0
        : t->type() == base_texture::kind::flat ? 1
        : t->type() == base_texture::kind::cube ? 2
                                                : 3);
  }
  return k;
}

GLint location(GLuint p, const char* name) {
  return glGetUniformLocation(p, name);
}

bool link_program(const ff_source& src, ff_program& out) {
  auto compile = [](GLenum kind, const std::string& text) -> GLuint {
    const GLuint sh = glCreateShader(kind);
    const char* p = text.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      glDeleteShader(sh);
      return 0;
    }
    return sh;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, src.vertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, src.fragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }
  out.gl = p;
  out.world = location(p, "u_world");
  out.view = location(p, "u_view");
  out.projection = location(p, "u_projection");
  out.normal_matrix = location(p, "u_normal");
  out.light_position = location(p, "u_light_position");
  out.light_direction = location(p, "u_light_direction");
  out.light_diffuse = location(p, "u_light_diffuse");
  out.light_specular = location(p, "u_light_specular");
  out.light_ambient = location(p, "u_light_ambient");
  out.light_attenuation = location(p, "u_light_attenuation");
  out.light_spot = location(p, "u_light_spot");
  out.material_diffuse = location(p, "u_material_diffuse");
  out.material_ambient = location(p, "u_material_ambient");
  out.material_specular = location(p, "u_material_specular");
  out.material_emissive = location(p, "u_material_emissive");
  out.material_power = location(p, "u_material_power");
  out.global_ambient = location(p, "u_global_ambient");
  out.fog_color = location(p, "u_fog_color");
  out.fog_params = location(p, "u_fog");
  out.texture_factor = location(p, "u_texture_factor");
  out.alpha_ref = location(p, "u_alpha_ref");
  out.viewport = location(p, "u_viewport");
  out.point = location(p, "u_point");
  out.point_scale = location(p, "u_point_scale");
  out.texture_matrix = location(p, "u_texture_matrix");
  out.clip_plane = location(p, "u_clip_plane");
  glUseProgram(p);
  for (int i = 0; i < max_samplers; ++i) {
    const std::string name = "s" + std::to_string(i);
    const GLint loc = location(p, name.c_str());
    if (loc >= 0) glUniform1i(loc, i);
  }
  return true;
}

void upload_groups(device::state& s, ff_program& p) {
  std::uint32_t* up = p.uploaded;
  const std::uint32_t* gs = s.group_serial;
  const bool world = up[g_world] != gs[g_world], camera = up[g_camera] != gs[g_camera];
  if (world || camera) {
    // Only the blend matrices the program uses.
    const int n = bits(s.current_key.general, key::vertex_blend, 2) ? max_blend_matrices : 1;
    if (world) glUniformMatrix4fv(p.world, n, GL_FALSE, &s.world[0].m[0][0]);
    if (camera) {
      glUniformMatrix4fv(p.view, 1, GL_FALSE, &s.view.m[0][0]);
      glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
    }
    if (p.normal_matrix >= 0) {
      float normals[max_blend_matrices * 9];
      for (int i = 0; i < n; ++i) normal_matrix(multiply(s.world[i], s.view), normals + 9 * i);
      glUniformMatrix3fv(p.normal_matrix, n, GL_FALSE, normals);
    }
    up[g_world] = gs[g_world];
    up[g_camera] = gs[g_camera];
  }
  // (A uniform the program does not use has location -1, which GL ignores.)
  if (up[g_lighting] != gs[g_lighting] && bits(s.current_key.general, key::lighting, 1)) {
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
      spot[i * 4 + 0] = std::cos(l.theta * 0.5f);
      spot[i * 4 + 1] = std::cos(l.phi * 0.5f);
      spot[i * 4 + 2] = l.falloff;
    }
    const GLsizei cnt = static_cast<GLsizei>(std::max<std::size_t>(n, 1));
    glUniform4fv(p.light_position, cnt, pos);
    glUniform4fv(p.light_direction, cnt, dir);
    glUniform4fv(p.light_diffuse, cnt, dif);
    glUniform4fv(p.light_specular, cnt, spe);
    glUniform4fv(p.light_ambient, cnt, amb);
    glUniform4fv(p.light_attenuation, cnt, att);
    glUniform4fv(p.light_spot, cnt, spot);
    const material& m = s.mat;
    glUniform4f(p.material_diffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
    glUniform4f(p.material_ambient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
    glUniform4f(p.material_specular, m.specular.r, m.specular.g, m.specular.b, m.specular.a);
    glUniform4f(p.material_emissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
    glUniform1f(p.material_power, m.power);
    float ga[4];
    color4(s.rs_value(rs::ambient), ga);
    glUniform4fv(p.global_ambient, 1, ga);
  }
  up[g_lighting] = gs[g_lighting];
  if (up[g_fog] != gs[g_fog]) {
    float c[4];
    color4(s.rs_value(rs::fog_color), c);
    glUniform4fv(p.fog_color, 1, c);
    glUniform3f(p.fog_params, s.rs_float(rs::fog_start), s.rs_float(rs::fog_end),
                s.rs_float(rs::fog_density));
    up[g_fog] = gs[g_fog];
  }
  if (up[g_misc] != gs[g_misc]) {
    float tf[4];
    color4(s.rs_value(rs::texture_factor), tf);
    glUniform4fv(p.texture_factor, 1, tf);
    glUniform1f(p.alpha_ref, static_cast<float>(s.rs_value(rs::alpha_ref) & 0xFF));
    glUniform4f(p.viewport, static_cast<float>(s.vp.x), static_cast<float>(s.vp.y),
                static_cast<float>(s.vp.width), static_cast<float>(s.vp.height));
    glUniform3f(p.point, s.rs_float(rs::point_size), s.rs_float(rs::point_size_min),
                s.rs_float(rs::point_size_max));
    glUniform3f(p.point_scale, s.rs_float(rs::point_scale_a), s.rs_float(rs::point_scale_b),
                s.rs_float(rs::point_scale_c));
    up[g_misc] = gs[g_misc];
  }
  if (up[g_texture_matrices] != gs[g_texture_matrices]) {
    glUniformMatrix4fv(p.texture_matrix, max_texture_stages, GL_FALSE,
                       &s.texture_matrices[0].m[0][0]);
    up[g_texture_matrices] = gs[g_texture_matrices];
  }
  if (up[g_clip] != gs[g_clip]) {
    // Planes that are off keep every point (some drivers clip by every distance written).
    math::plane planes[max_clip_planes];
    const std::uint32_t mask = s.rs_value(rs::clip_plane_enable);
    for (int i = 0; i < max_clip_planes; ++i) {
      planes[i] = (mask & (1u << i)) ? s.clip_planes[i] : math::plane{0.0f, 0.0f, 0.0f, 1.0f};
    }
    glUniform4fv(p.clip_plane, max_clip_planes, &planes[0].a);
    up[g_clip] = gs[g_clip];
  }
}

void apply_program(device::state& s) {
  if (s.program) {
    shader_program& p = *s.program;
    if (s.bound_program != p.gl_) glUseProgram(p.gl_);
    s.bound_program = p.gl_;
    if (p.vertex_constants_ >= 0 && p.uploaded_vs_ != s.vs_serial) {
      glUniform4fv(p.vertex_constants_, p.vertex_count_, s.vs_constants.data());
      p.uploaded_vs_ = s.vs_serial;
    }
    if (p.pixel_constants_ >= 0 && p.uploaded_ps_ != s.ps_serial) {
      glUniform4fv(p.pixel_constants_, p.pixel_count_, s.ps_constants.data());
      p.uploaded_ps_ = s.ps_serial;
    }
    return;
  }
  if (s.key_dirty || !s.current_ff) {
    s.current_key = build_key(s);
    s.key_dirty = false;
    auto it = s.programs.find(s.current_key);
    if (it == s.programs.end()) {
      ff_program p;
      if (!link_program(generate_fixed_function(s.current_key), p)) {
        s.current_ff = nullptr;
        return;
      }
      s.bound_program = p.gl;
      it = s.programs.emplace(s.current_key, p).first;
    }
    s.current_ff = &it->second;
  }
  ff_program& p = *s.current_ff;
  if (s.bound_program != p.gl) glUseProgram(p.gl);
  s.bound_program = p.gl;
  upload_groups(s, p);
}

}  // namespace

bool apply_state(device::state& s) {
  if (!s.current_layout) return false;
  if (s.target_dirty) {
    if (!framebuffer_for(s, s.render_target, s.depth_stencil)) return false;
    s.target_dirty = false;
    s.mark(rs::zenable);  // depth testing follows whether a depth buffer is attached
  } else if (s.bound_framebuffer == 0) {
    framebuffer_for(s, s.render_target, s.depth_stencil);
  }
  if (s.viewport_dirty) {
    glViewport(static_cast<GLint>(s.vp.x), static_cast<GLint>(s.vp.y),
               static_cast<GLsizei>(s.vp.width), static_cast<GLsizei>(s.vp.height));
    glDepthRangef(s.vp.min_z, s.vp.max_z);
    s.viewport_dirty = false;
  }
  for (std::uint32_t i : s.dirty_states) {
    s.state_dirty[i] = false;
    apply_gl_state(s, i);
  }
  s.dirty_states.clear();
  for (std::uint32_t m = s.dirty_samplers; m; m &= m - 1) apply_sampler(s, __builtin_ctz(m));
  s.dirty_samplers = 0;
  for (std::uint32_t m = s.dirty_textures; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    base_texture* t = s.textures[i];
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    if (t) {
      wait_fence(t->fence_);
      const GLenum target = t->type() == base_texture::kind::cube     ? GL_TEXTURE_CUBE_MAP
                            : t->type() == base_texture::kind::volume ? GL_TEXTURE_3D
                                                                      : GL_TEXTURE_2D;
      glBindTexture(target, t->gl_);
    } else {
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  s.dirty_textures = 0;
  apply_program(s);
  return s.bound_program != 0 && (s.program || s.current_ff);
}

}  // namespace platform::gfx
