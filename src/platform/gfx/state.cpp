// Recording of render, sampler and texture-stage states, transforms, lights, material, clip
// planes, vertex formats and streams. Each setter notes what it changed (a GL state, the
// fixed-function key, a uniform group) for the next draw to apply.
#include <algorithm>
#include <cstring>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

// Records pipeline state in the shared record behind s_ and notes the least follow-up work each
// change needs. A setter rejects bad indices, in many cases returns early when nothing changes,
// stores the value, then sets key_dirty, marks a GL state, bumps a uniform group or sets a
// per-slot dirty bit. The getters read the same record and raise nothing. Bound textures, buffers
// and declarations are held by reference count, with the new one taken before the old one is
// released. init_states writes its defaults directly, so it raises the notes itself at the end.
// Render states are 32-bit words, which is why float defaults pass through float_bits.
std::uint32_t float_bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

// Writes only the diagonal, so it relies on a new math::matrix holding zeros elsewhere.
math::matrix identity() {
  math::matrix m;
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// The follow-up a changed render state needs: key sets key_dirty, material, fog and misc each bump
// one uniform group, gl marks the state itself, and none means the value is only stored.
enum class effect { none, key, material, fog, misc, gl };

// Gives each state one effect. A state not listed, such as shade_mode or clipping, falls to none:
// it can be set and read back but raises no note. States that need a second effect get it in
// set_render_state.
effect effect_of(rs s) {
  switch (s) {
    case rs::lighting:
    case rs::specular_enable:
    case rs::local_viewer:
    case rs::diffuse_material_source:
    case rs::ambient_material_source:
    case rs::specular_material_source:
    case rs::emissive_material_source:
    case rs::color_vertex:
    case rs::fog_enable:
    case rs::fog_table_mode:
    case rs::fog_vertex_mode:
    case rs::alpha_test_enable:
    case rs::alpha_func:
    case rs::point_sprite_enable:
    case rs::point_scale_enable:
    case rs::vertex_blend:
    case rs::normalize_normals:
      return effect::key;
    case rs::fog_color:
    case rs::fog_start:
    case rs::fog_end:
    case rs::fog_density:
      return effect::fog;
    case rs::texture_factor:
    case rs::alpha_ref:
    case rs::point_size:
    case rs::point_size_min:
    case rs::point_size_max:
    case rs::point_scale_a:
    case rs::point_scale_b:
    case rs::point_scale_c:
      return effect::misc;
    case rs::ambient:
      return effect::material;
    case rs::zenable:
    case rs::fill_mode:
    case rs::zwrite_enable:
    case rs::src_blend:
    case rs::dest_blend:
    case rs::cull_mode:
    case rs::zfunc:
    case rs::alpha_blend_enable:
    case rs::stencil_enable:
    case rs::stencil_fail:
    case rs::stencil_zfail:
    case rs::stencil_pass:
    case rs::stencil_func:
    case rs::stencil_ref:
    case rs::stencil_mask:
    case rs::stencil_write_mask:
    case rs::clip_plane_enable:
    case rs::multisample_antialias:
    case rs::color_write_enable:
    case rs::blend_op:
    case rs::blend_factor:
    case rs::depth_bias:
    case rs::slope_scale_depth_bias:
      return effect::gl;
    default:
      return effect::none;
  }
}

}  // namespace

// Writes the array directly instead of going through set_render_state, which would skip values
// that already match. Render states without a line here keep whatever s held before the call.
void init_states(device::state& s) {
  auto set = [&](rs st, std::uint32_t v) { s.render_states[static_cast<std::uint32_t>(st)] = v; };
  set(rs::zenable, value::zb_true);
  set(rs::fill_mode, value::fill_solid);
  set(rs::shade_mode, 2);
  set(rs::zwrite_enable, 1);
  set(rs::src_blend, value::blend_one);
  set(rs::dest_blend, value::blend_zero);
  set(rs::cull_mode, value::cull_ccw);
  set(rs::zfunc, value::cmp_less_equal);
  set(rs::alpha_func, value::cmp_always);
  set(rs::fog_start, 0);
  set(rs::fog_end, float_bits(1.0f));
  set(rs::fog_density, float_bits(1.0f));
  set(rs::stencil_fail, value::stencil_keep);
  set(rs::stencil_zfail, value::stencil_keep);
  set(rs::stencil_pass, value::stencil_keep);
  set(rs::stencil_func, value::cmp_always);
  set(rs::stencil_mask, 0xFFFFFFFFu);
  set(rs::stencil_write_mask, 0xFFFFFFFFu);
  set(rs::texture_factor, 0xFFFFFFFFu);
  set(rs::clipping, 1);
  set(rs::lighting, 1);
  set(rs::color_vertex, 1);
  set(rs::local_viewer, 1);
  set(rs::diffuse_material_source, value::mcs_color1);
  set(rs::specular_material_source, value::mcs_color2);
  set(rs::ambient_material_source, value::mcs_material);
  set(rs::emissive_material_source, value::mcs_material);
  set(rs::point_size, float_bits(1.0f));
  set(rs::point_size_min, float_bits(1.0f));
  set(rs::point_size_max, float_bits(64.0f));
  set(rs::point_scale_a, float_bits(1.0f));
  set(rs::multisample_antialias, 1);
  set(rs::color_write_enable, 0xF);
  set(rs::blend_op, value::blend_op_add);
  set(rs::blend_factor, 0xFFFFFFFFu);
  // The subscripts are the numeric values of sampler_state, since set_sampler_state indexes the
  // same array by that enum.
  for (int i = 0; i < max_samplers; ++i) {
    std::uint32_t* smp = s.samplers[i];
    smp[1] = smp[2] = smp[3] = value::address_wrap;
    smp[5] = smp[6] = value::filter_point;
    smp[7] = value::filter_none;
    smp[10] = 1;
  }
  // Only stage 0 starts with working operations; the later ones start disabled. Entry 11 starts as
  // the stage's own number, so stage 3 holds 3.
  for (int i = 0; i < max_texture_stages; ++i) {
    std::uint32_t* st = s.stages[i];
    st[1] = i == 0 ? value::top_modulate : value::top_disable;
    st[2] = value::ta_texture;
    st[3] = value::ta_current;
    st[4] = i == 0 ? value::top_select_arg1 : value::top_disable;
    st[5] = value::ta_texture;
    st[6] = value::ta_current;
    st[11] = static_cast<std::uint32_t>(i);
    st[26] = st[27] = value::ta_current;
  }
  for (math::matrix& m : s.world) m = identity();
  s.view = s.projection = identity();
  // Must agree with the identity projection just set, whose fourth column is 0, 0, 0, 1.
  // set_transform raises the key only when this flag flips, so a wrong start would hide the first
  // real change.
  s.affine_projection = true;
  for (math::matrix& m : s.texture_matrices) m = identity();
  // The defaults above were stored without notes, so each state classed as gl is marked here for
  // the next draw to apply.
  for (std::uint32_t i = 0; i < render_state_count; ++i) {
    if (effect_of(static_cast<rs>(i)) == effect::gl) s.mark(static_cast<rs>(i));
  }
  // Bumps every uniform group, so none is taken as already up to date with these starting values.
  for (int g = 0; g < g_count; ++g) s.bump(static_cast<uniform_group>(g));
}

// An unknown state or an unchanged value returns before any note is made, so repeated sets cost
// the next draw nothing. Code that writes render_states directly must raise the matching notes
// itself.
void device::set_render_state(rs st, std::uint32_t v) {
  state& s = *s_;
  const auto i = static_cast<std::uint32_t>(st);
  if (i >= render_state_count || s.render_states[i] == v) return;
  s.render_states[i] = v;
  switch (effect_of(st)) {
    case effect::key:
      s.key_dirty = true;
      break;
    case effect::fog:
      s.bump(g_fog);
      break;
    case effect::material:
      s.bump(g_material);
      break;
    case effect::misc:
      s.bump(g_misc);
      break;
    case effect::gl:
      s.mark(st);
      break;
    default:
      break;
  }
  // The enable mask also selects which planes reach the programs; pairs read fog_enable.
  if (st == rs::clip_plane_enable) {
    // These bumps come on top of the GL mark made in the switch, since effect_of can name only one
    // effect per state.
    s.bump(g_clip);
    s.bump(g_clip_space);
  }
  // fog_enable is classed as key, so a change to it raises both key_dirty and the fog group.
  if (st == rs::fog_enable) s.bump(g_fog);
}

// An out-of-range state reads as 0, which a caller cannot tell from a stored 0.
std::uint32_t device::get_render_state(rs st) const {
  const auto i = static_cast<std::uint32_t>(st);
  return i < render_state_count ? s_->render_states[i] : 0;
}

// Sampler changes leave the key alone and set one bit per sampler, so sampler 3 sets the value 8.
// The mask needs max_samplers to stay within the bits of dirty_samplers.
void device::set_sampler_state(std::uint32_t sampler, sampler_state st, std::uint32_t v) {
  const auto i = static_cast<std::uint32_t>(st);
  if (sampler >= max_samplers || i >= sampler_state_count) return;
  if (s_->samplers[sampler][i] == v) return;
  s_->samplers[sampler][i] = v;
  s_->dirty_samplers |= 1u << sampler;
}

std::uint32_t device::get_sampler_state(std::uint32_t sampler, sampler_state st) const {
  const auto i = static_cast<std::uint32_t>(st);
  return sampler < max_samplers && i < sampler_state_count ? s_->samplers[sampler][i] : 0;
}

// Any changed stage state sets key_dirty, whichever state or stage it is, because the stage setup
// is part of the fixed-function key.
void device::set_texture_stage_state(std::uint32_t stage, tss st, std::uint32_t v) {
  const auto i = static_cast<std::uint32_t>(st);
  if (stage >= max_texture_stages || i >= texture_stage_state_count) return;
  if (s_->stages[stage][i] == v) return;
  s_->stages[stage][i] = v;
  s_->key_dirty = true;
}

std::uint32_t device::get_texture_stage_state(std::uint32_t stage, tss st) const {
  const auto i = static_cast<std::uint32_t>(st);
  return stage < max_texture_stages && i < texture_stage_state_count ? s_->stages[stage][i] : 0;
}

// Stores the texture with one reference held per slot; null unbinds the stage. Binding the texture
// already there succeeds without touching its count or any flag.
hresult device::set_texture(std::uint32_t stage, base_texture* t) {
  state& s = *s_;
  if (stage >= max_samplers) return os::err_invalidcall;
  base_texture*& slot = s.textures[stage];
  if (slot == t) return os::s_ok;
  // The key depends on whether a texture is bound and on its type, not on which one it is.
  // Swapping two textures of the same type therefore sets only the dirty bit below.
  if (!slot || !t || slot->type() != t->type()) s.key_dirty = true;
  if (t) t->add_ref();
  release(slot);
  slot = t;
  s.dirty_textures |= 1u << stage;
  return os::s_ok;
}

// Returns the pointer without adding a reference, so a caller that keeps it beyond the binding
// must add its own.
base_texture* device::get_texture(std::uint32_t stage) const {
  return stage < max_samplers ? s_->textures[stage] : nullptr;
}

// Unlike the render-state setter this does not compare with the old matrix, so every accepted call
// bumps its groups. An unknown transform is refused with nothing changed.
hresult device::set_transform(transform t, const math::matrix& m) {
  state& s = *s_;
  const auto i = static_cast<std::uint32_t>(t);
  if (t == transform::view) {
    s.view = m;
    s.bump(g_camera);
    s.bump(g_lights);  // lights live in camera space
    s.bump(g_clip_space);
  } else if (t == transform::projection) {
    s.projection = m;
    s.bump(g_camera);
    s.bump(g_clip_space);
    // Table fog measures the 0..1 depth under an affine projection, the eye depth otherwise.
    const bool affine =
        m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
    // Only a switch between affine and other projections touches the key. Going from identity to a
    // matrix with m[3][3] of 0 flips the flag; replacing that with another such matrix changes
    // uniforms only.
    if (affine != s.affine_projection) {
      s.affine_projection = affine;
      s.key_dirty = true;
    }
  } else if (i >= 16 && i < 16 + max_texture_stages) {
    // Texture matrices are numbered from 16, so value 18 is the matrix of stage 2.
    s.texture_matrices[i - 16] = m;
    s.bump(g_texture_matrices);
  } else if (i >= 256 && i < 256 + max_blend_matrices) {
    // World matrices are numbered from 256, so value 257 is world[1], the second blend matrix.
    s.world[i - 256] = m;
    s.bump(g_world);
  } else {
    return os::err_invalidcall;
  }
  return os::s_ok;
}

// Mirrors the ranges of set_transform, but an unknown transform yields an identity matrix instead
// of an error.
math::matrix device::get_transform(transform t) const {
  const state& s = *s_;
  const auto i = static_cast<std::uint32_t>(t);
  if (t == transform::view) return s.view;
  if (t == transform::projection) return s.projection;
  if (i >= 16 && i < 16 + max_texture_stages) return s.texture_matrices[i - 16];
  if (i >= 256 && i < 256 + max_blend_matrices) return s.world[i - 256];
  return identity();
}

hresult device::set_light(std::uint32_t index, const light& l) {
  state& s = *s_;
  // The lights are state of the main thread's drawing, which a loader thread leaves alone.
  if (index >= light_index_limit || !s.on_main_thread()) return os::err_invalidcall;
  if (l.type != light_type::point && l.type != light_type::spot &&
      l.type != light_type::directional) {
    return os::err_invalidcall;
  }
  auto it = s.lights.find(index);
  // The type of a stored light affects the key; its colours and position are only uniforms. A
  // light new to the map needs no key change, because light_enable stores an entry before it
  // enables an index, so this one cannot be enabled yet.
  if (it != s.lights.end() && it->second.type != l.type) s.key_dirty = true;
  s.lights[index] = l;
  s.bump(g_lights);
  return os::s_ok;
}

// On an index never stored, out is left as it was.
hresult device::get_light(std::uint32_t index, light& out) const {
  auto it = s_->lights.find(index);
  if (it == s_->lights.end()) return os::err_invalidcall;
  out = it->second;
  return os::s_ok;
}

hresult device::light_enable(std::uint32_t index, bool on) {
  state& s = *s_;
  if (index >= light_index_limit || !s.on_main_thread()) return os::err_invalidcall;
  // Enabling a light never set gives it the default: a white directional light along +z.
  if (on && !s.lights.count(index)) {
    // The type needs no line here, since a light starts as directional, and its specular and
    // ambient colours start at zero.
    light d;
    d.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    d.direction = {0.0f, 0.0f, 1.0f};
    s.lights[index] = d;
  }
  auto& en = s.enabled_lights;
  const auto it = std::find(en.begin(), en.end(), index);
  // Asking for the state the light already has succeeds and raises no note.
  if (on == (it != en.end())) return os::s_ok;
  if (on) {
    // The list never grows past max_lights. A refused call still leaves the default light stored
    // above in the map.
    if (en.size() >= static_cast<std::size_t>(max_lights)) return os::err_invalidcall;
    // Lights are kept in the order they were enabled, not by index: enabling 5 and then 2 gives 5,
    // 2. Erasing one keeps the order of the rest.
    en.push_back(index);
  } else {
    en.erase(it);
  }
  s.key_dirty = true;
  s.bump(g_lights);
  return os::s_ok;
}

bool device::get_light_enable(std::uint32_t index) const {
  const auto& en = s_->enabled_lights;
  return std::find(en.begin(), en.end(), index) != en.end();
}

hresult device::set_material(const material& m) {
  s_->mat = m;
  s_->bump(g_material);
  return os::s_ok;
}

material device::get_material() const {
  return s_->mat;
}

// The plane is stored whether or not it is enabled, since the enable mask is a separate render
// state. Both clip groups depend on it.
hresult device::set_clip_plane(std::uint32_t i, const math::plane& p) {
  if (i >= max_clip_planes) return os::err_invalidcall;
  s_->clip_planes[i] = p;
  s_->bump(g_clip);
  s_->bump(g_clip_space);
  return os::s_ok;
}

math::plane device::get_clip_plane(std::uint32_t i) const {
  return i < max_clip_planes ? s_->clip_planes[i] : math::plane{};
}

// Each vertex format is decoded once and cached under its bits, with a serial of its own.
// current_layout points into that cache, so an entry must keep its address and stay in the map
// while it is current.
hresult device::set_fvf(std::uint32_t bits_in) {
  state& s = *s_;
  auto it = s.fvf_layouts.find(bits_in);
  if (it == s.fvf_layouts.end()) {
    vertex_layout l;
    // A format that cannot be decoded returns before any state changes, so the previous layout or
    // declaration stays in force.
    if (!layout_from_fvf(bits_in, l)) return os::err_invalidcall;
    l.serial = s.next_serial++;
    it = s.fvf_layouts.emplace(bits_in, std::move(l)).first;
  }
  // The layout now comes from the cache, so the declaration is given up even when the cached
  // layout is already current.
  release(s.declaration);
  if (s.current_layout != &it->second) {
    s.current_layout = &it->second;
    s.key_dirty = true;
    s.layout_dirty = true;
  }
  return os::s_ok;
}

hresult device::set_vertex_declaration(vertex_declaration* d) {
  state& s = *s_;
  if (!d) return os::err_invalidcall;
  if (d == s.declaration) return os::s_ok;
  d->add_ref();
  release(s.declaration);
  s.declaration = d;
  // The declaration owns this layout, so the reference taken above is what keeps current_layout
  // valid.
  s.current_layout = d->layout_.get();
  s.key_dirty = true;
  s.layout_dirty = true;
  return os::s_ok;
}

hresult device::set_stream_source(std::uint32_t stream, vertex_buffer* vb, std::uint32_t offset,
                                  std::uint32_t stride) {
  state& s = *s_;
  // Only stream 0 exists; any other number is refused before the current binding is touched.
  if (stream != 0) return os::err_invalidcall;
  if (vb != s.stream.vb) {
    if (vb) vb->add_ref();
    release(s.stream.vb);
    s.stream.vb = vb;
  }
  // Stored even when the buffer is unchanged, so one buffer can be bound again at another offset
  // or stride.
  s.stream.offset = offset;
  s.stream.stride = stride;
  return os::s_ok;
}

hresult device::set_indices(index_buffer* ib) {
  state& s = *s_;
  if (ib == s.indices) return os::s_ok;
  // The new buffer gains its reference before the old one loses its own, and null simply unbinds.
  if (ib) ib->add_ref();
  release(s.indices);
  s.indices = ib;
  return os::s_ok;
}

}  // namespace platform::gfx
