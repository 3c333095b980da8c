// Applying the recorded state before a draw: only what changed reaches GL (render states,
// samplers, textures, targets), then the program of the bound stages (programs.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

// Splits a 0xAARRGGBB colour into the red, green, blue, alpha order GL takes, each scaled to 0..1:
// 0x80FF0000 gives 1, 0, 0 and about 0.502.
void color4(argb c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = ((c >> 24) & 255) / 255.0f;
}

// The table is indexed by the value::cmp_* numbers 1..8, so its order must follow theirs. Slot 0,
// which no constant uses, and numbers above 8 let everything pass.
GLenum compare(std::uint32_t f) {
  static constexpr GLenum table[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f < 9 ? table[f] : GL_ALWAYS;
}

// Maps value::blend_* to the GL factor; a number without a case, such as 12, falls back to GL_ONE.
// The two constant-colour factors read the colour that rs::blend_factor sets through glBlendColor.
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
    // The _sat operations stop at the ends of the stencil range, as GL_INCR and GL_DECR do; the
    // plain ones further down wrap around.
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

// Sends the GL call that state number i belongs to, reading the values from s and not from the
// caller. Where several states share one GL call, a change to one resends the whole group, so two
// changed members merely repeat the same call. It must not add to s.dirty_states, which
// apply_state() is iterating while it calls this.
void apply_gl_state(device::state& s, std::uint32_t i) {
  auto v = [&](rs st) { return s.rs_value(st); };
  switch (static_cast<rs>(i)) {
    case rs::zenable:
      // The test also needs an attached depth buffer, so this case depends on more than its own
      // state; apply_state() marks zenable again whenever the targets change. Any nonzero value
      // turns it on, zb_use_w included.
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
        // The cull values name the winding to drop. With clockwise as front, cull_ccw drops back
        // faces and cull_cw front faces.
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
      // GL takes function, reference and mask in one call, so all three are read again whichever
      // of them changed.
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
        // Bit p switches plane p: a value of 5 enables planes 0 and 2 and disables the others.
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
      // Bits 0 to 3 stand for red, green, blue and alpha, so 7 writes colour but leaves the
      // target's alpha alone.
      glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE,
                  m & 4 ? GL_TRUE : GL_FALSE, m & 8 ? GL_TRUE : GL_FALSE);
      break;
    }
    case rs::depth_bias:
    case rs::slope_scale_depth_bias: {
      const float bias = s.rs_float(rs::depth_bias), slope = s.rs_float(rs::slope_scale_depth_bias);
      // Both values feed one glPolygonOffset call, and the offset is switched off only when both
      // are zero.
      if (bias == 0.0f && slope == 0.0f) {
        glDisable(GL_POLYGON_OFFSET_FILL);
      } else {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL multiplies its second argument by the smallest depth step, so the bias is scaled by
        // 2^24 - 1 to count such steps: 0.0001 becomes about 1678.
        glPolygonOffset(slope, bias * 16777215.0f);  // bias is in depth units of 0..1
      }
      break;
    }
    // A state without a case issues no GL call here; apply_state() still clears its dirty mark.
    default:
      break;
  }
}

// Copies the recorded states of sampler i into its GL sampler object. The bare indices into smp
// are the numbers of sampler_state, so renumbering that enum would silently mix up the settings
// here.
void apply_sampler(device::state& s, int i) {
  const std::uint32_t* smp = s.samplers[i];
  const GLuint so = s.sampler_objects[i];
  const bool mips = smp[7] != value::filter_none;
  // The comparisons rely on the order none, point, linear, anisotropic: anisotropic counts as
  // linear too.
  const bool linear_min = smp[6] >= value::filter_linear;
  const bool linear_mip = smp[7] >= value::filter_linear;
  // GL folds the minifying and mip filters into one value: a linear min filter with a point mip
  // filter gives GL_LINEAR_MIPMAP_NEAREST. With no mip filter a plain filter is chosen, which
  // samples the base level only.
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
  // The state holds the bits of a float, so they are copied; a numeric cast would turn the bits of
  // 1.0f into 1065353216.
  std::memcpy(&bias, &smp[8], 4);
  glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, bias);
  // The state names the most detailed level allowed, and level 0 is the largest, so it becomes
  // GL's lower limit: 2 keeps levels 0 and 1 from being sampled.
  glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, static_cast<float>(smp[9]));
  if (smp[6] == value::filter_anisotropic && s.device_caps.max_anisotropy > 1) {
    // GL rejects an anisotropy below 1, so a recorded 0 is raised to 1.
    glSamplerParameterf(so, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::max(1u, smp[10])));
  }
}

}  // namespace

// Brings GL up to date with the recorded state; false means the draw cannot go ahead. Targets come
// first because they can mark a render state, which the loop over dirty states must still see.
bool apply_state(device::state& s) {
  if (!s.current_layout) return false;
  if (s.target_dirty) {
    // On failure target_dirty stays set, so the next draw tries again; the other dirty marks are
    // untouched as well.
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
    // The flag and the list entry describe the same change and must be cleared together, here and
    // just after the loop.
    s.state_dirty[i] = false;
    apply_gl_state(s, i);
  }
  s.dirty_states.clear();
  // Visits the set bits from the lowest up, as m &= m - 1 removes the lowest one: a mask of 5
  // applies samplers 0 and 2. The loop ends at 0, for which __builtin_ctz is undefined.
  for (std::uint32_t m = s.dirty_samplers; m; m &= m - 1) apply_sampler(s, __builtin_ctz(m));
  s.dirty_samplers = 0;
  for (std::uint32_t m = s.dirty_textures; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    base_texture* t = s.textures[i];
    // glBindTexture acts on the active unit, so the unit has to be selected first. The loop leaves
    // the last one selected.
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
  // The dirty marks are already cleared here, so a failure in apply_program() does not cause the
  // states above to be sent again.
  return apply_program(s);
}

}  // namespace platform::gfx
