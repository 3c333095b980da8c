// The numbers the program's draw code passes to the device: formats, states and their values,
// primitive kinds, vertex format bits and declaration types. They keep the values the program's
// own code and content files (texture headers, saved settings) were written with.
#pragma once

#include <cstdint>

namespace platform::gfx {

// Surface and texture formats.
enum class format : std::uint32_t {
  // The names list the channels from the highest bits to the lowest: in a8r8g8b8 alpha is the top
  // byte of the 32-bit value and blue the bottom one.
  unknown = 0,
  r8g8b8 = 20,
  a8r8g8b8 = 21,
  x8r8g8b8 = 22,
  r5g6b5 = 23,
  x1r5g5b5 = 24,
  a1r5g5b5 = 25,
  a4r4g4b4 = 26,
  a8 = 28,
  l8 = 50,
  v8u8 = 60,
  d24s8 = 75,
  d24x8 = 77,
  d24x4s4 = 79,
  d16 = 80,
  index16 = 101,
  index32 = 102,
  dxt1 = 0x31545844,  // "DXT1" as a little-endian four-character code
  // Differs from dxt1 only in the top byte, the last character: 0x33 is '3' where 0x31 is '1'.
  dxt3 = 0x33545844,
  dxt5 = 0x35545844,
};

// The kind decides how many primitives a run of vertices makes: six vertices give two triangles as
// a list but four as a strip or fan.
enum class primitive : std::uint32_t {
  point_list = 1,
  line_list = 2,
  line_strip = 3,
  triangle_list = 4,
  triangle_strip = 5,
  triangle_fan = 6,
};

// Render states, by their numbers.
enum class rs : std::uint32_t {
  // The numbers have gaps and serve as indices as well: apply_state() uses them for its dirty
  // flags and casts them back to this type.
  zenable = 7,
  fill_mode = 8,
  shade_mode = 9,
  zwrite_enable = 14,
  alpha_test_enable = 15,
  src_blend = 19,
  dest_blend = 20,
  cull_mode = 22,
  zfunc = 23,
  alpha_ref = 24,
  alpha_func = 25,
  dither_enable = 26,
  alpha_blend_enable = 27,
  fog_enable = 28,
  specular_enable = 29,
  fog_color = 34,
  fog_table_mode = 35,
  // States marked as float bits carry the bit pattern of a float in their 32-bit value: 1.0f is
  // passed as 0x3F800000, not as 1.
  fog_start = 36,    // float bits
  fog_end = 37,      // float bits
  fog_density = 38,  // float bits
  range_fog_enable = 48,
  stencil_enable = 52,
  stencil_fail = 53,
  stencil_zfail = 54,
  stencil_pass = 55,
  stencil_func = 56,
  stencil_ref = 57,
  stencil_mask = 58,
  stencil_write_mask = 59,
  texture_factor = 60,
  clipping = 136,
  lighting = 137,
  ambient = 139,
  fog_vertex_mode = 140,
  color_vertex = 141,
  local_viewer = 142,
  normalize_normals = 143,
  diffuse_material_source = 145,
  specular_material_source = 146,
  ambient_material_source = 147,
  emissive_material_source = 148,
  vertex_blend = 151,
  clip_plane_enable = 152,
  point_size = 154,      // float bits
  point_size_min = 155,  // float bits
  point_sprite_enable = 156,
  point_scale_enable = 157,
  point_scale_a = 158,  // float bits
  point_scale_b = 159,
  point_scale_c = 160,
  multisample_antialias = 161,
  point_size_max = 166,  // float bits
  color_write_enable = 168,
  blend_op = 171,
  scissor_test_enable = 174,
  slope_scale_depth_bias = 175,  // float bits
  // Holds a colour. value::blend_factor, despite the same name, is a blend mode that uses this
  // colour.
  blend_factor = 193,
  depth_bias = 195,  // float bits
};
// One more than the largest index a table of this size takes; the highest state above is 195, so
// they all fit.
inline constexpr std::uint32_t render_state_count = 256;

// apply_sampler() reads the recorded values by these numbers written as plain indices, so the two
// must change together.
enum class sampler_state : std::uint32_t {
  address_u = 1,
  address_v = 2,
  address_w = 3,
  border_color = 4,
  mag_filter = 5,
  min_filter = 6,
  mip_filter = 7,
  mip_lod_bias = 8,  // float bits
  max_mip_level = 9,
  max_anisotropy = 10,
};
// Slot 0 and slots 11 to 13 have no name above.
inline constexpr std::uint32_t sampler_state_count = 14;

enum class tss : std::uint32_t {
  color_op = 1,
  color_arg1 = 2,
  color_arg2 = 3,
  alpha_op = 4,
  alpha_arg1 = 5,
  alpha_arg2 = 6,
  texcoord_index = 11,
  texture_transform_flags = 24,
  color_arg0 = 26,
  alpha_arg0 = 27,
};
// Large enough to be indexed by the tss numbers, the highest of which is 27.
inline constexpr std::uint32_t texture_stage_state_count = 33;
inline constexpr int max_texture_stages = 8;
// The device keeps changed samplers as bits of a mask, with bit i for sampler i.
inline constexpr int max_samplers = 8;

// Values of the states above.
namespace value {
// These name the winding that is removed, not the one that is kept.
inline constexpr std::uint32_t cull_none = 1, cull_cw = 2, cull_ccw = 3;
inline constexpr std::uint32_t fill_point = 1, fill_wireframe = 2, fill_solid = 3;
inline constexpr std::uint32_t fog_none = 0, fog_exp = 1, fog_exp2 = 2, fog_linear = 3;
// apply_gl_state() only tests for nonzero, so zb_use_w gives the same depth test as zb_true.
inline constexpr std::uint32_t zb_false = 0, zb_true = 1, zb_use_w = 2;

// compare() in apply.cpp uses these as table indices, so a new value needs an entry there and a
// higher bound.
inline constexpr std::uint32_t cmp_never = 1, cmp_less = 2, cmp_equal = 3, cmp_less_equal = 4,
                               cmp_greater = 5, cmp_not_equal = 6, cmp_greater_equal = 7,
                               cmp_always = 8;
// The numbers 12 and 13 are not defined; blend() turns them into GL_ONE like other unknown values.
inline constexpr std::uint32_t blend_zero = 1, blend_one = 2, blend_src_color = 3,
                               blend_inv_src_color = 4, blend_src_alpha = 5,
                               blend_inv_src_alpha = 6, blend_dest_alpha = 7,
                               blend_inv_dest_alpha = 8, blend_dest_color = 9,
                               blend_inv_dest_color = 10, blend_src_alpha_sat = 11,
                               blend_factor = 14, blend_inv_factor = 15;
// blend_op_add has no case of its own in blend_equation(); it takes the default, as unknown
// numbers do.
inline constexpr std::uint32_t blend_op_add = 1, blend_op_subtract = 2, blend_op_rev_subtract = 3,
                               blend_op_min = 4, blend_op_max = 5;
inline constexpr std::uint32_t stencil_keep = 1, stencil_zero = 2, stencil_replace = 3,
                               stencil_incr_sat = 4, stencil_decr_sat = 5, stencil_invert = 6,
                               stencil_incr = 7, stencil_decr = 8;
inline constexpr std::uint32_t mcs_material = 0, mcs_color1 = 1, mcs_color2 = 2;
inline constexpr std::uint32_t vbf_disable = 0, vbf_1weight = 1, vbf_2weights = 2, vbf_3weights = 3;

inline constexpr std::uint32_t address_wrap = 1, address_mirror = 2, address_clamp = 3,
                               address_border = 4, address_mirror_once = 5;
// The order matters: apply_sampler() tests for >= filter_linear, so a new filter has to be placed
// with that in mind.
inline constexpr std::uint32_t filter_none = 0, filter_point = 1, filter_linear = 2,
                               filter_anisotropic = 3;

inline constexpr std::uint32_t top_disable = 1, top_select_arg1 = 2, top_select_arg2 = 3,
                               top_modulate = 4, top_modulate2x = 5, top_modulate4x = 6,
                               top_add = 7, top_add_signed = 8, top_add_signed2x = 9,
                               top_subtract = 10, top_add_smooth = 11, top_blend_diffuse_alpha = 12,
                               top_blend_texture_alpha = 13, top_blend_factor_alpha = 14,
                               top_blend_current_alpha = 16, top_dot_product3 = 24,
                               top_multiply_add = 25, top_lerp = 26;
// The low four bits select the source and the two flags above them modify it: 0x12 is ta_texture
// with ta_complement, and 0x12 & ta_select_mask gives back 2.
inline constexpr std::uint32_t ta_diffuse = 0, ta_current = 1, ta_texture = 2, ta_tfactor = 3,
                               ta_specular = 4, ta_temp = 5, ta_select_mask = 0x0F,
                               ta_complement = 0x10, ta_alpha_replicate = 0x20;

// Texture coordinate index: the low 16 bits pick a coordinate set, the high bits a generation.
inline constexpr std::uint32_t tci_passthru = 0x00000, tci_camera_space_normal = 0x10000,
                               tci_camera_space_position = 0x20000,
                               tci_camera_space_reflection_vector = 0x30000,
                               tci_sphere_map = 0x40000;
// The count is a small number and ttf_projected a separate bit, so they combine: 259 is three
// coordinates with projection.
inline constexpr std::uint32_t ttf_disable = 0, ttf_count1 = 1, ttf_count2 = 2, ttf_count3 = 3,
                               ttf_count4 = 4, ttf_projected = 256;
}  // namespace value

// Transform slots.
enum class transform : std::uint32_t {
  // Stage matrices take 16 to 23 for the eight stages, well below the world matrices that start at
  // 256.
  view = 2,
  projection = 3,
  texture0 = 16,  // texture0 + n for stage n
  world = 256,    // world + n for blend matrix n
};
// Stage 3 gives slot 19. The stage is not checked; it has to be from 0 to max_texture_stages - 1.
inline constexpr transform texture_transform(int stage) {
  return static_cast<transform>(16 + stage);
}
inline constexpr transform world_matrix(int n) {
  return static_cast<transform>(256 + n);
}

// Clear flags.
inline constexpr std::uint32_t clear_target = 1, clear_zbuffer = 2, clear_stencil = 4;

// Resource usage, pool and lock flags.
inline constexpr std::uint32_t usage_render_target = 0x1, usage_depth_stencil = 0x2,
                               usage_write_only = 0x8, usage_dynamic = 0x200,
                               usage_auto_gen_mipmap = 0x400;
// Unlike the usage and lock flags around it, a pool is a single choice and is not combined with |.
enum class pool : std::uint32_t { default_pool = 0, managed = 1, system_mem = 2, scratch = 3 };
inline constexpr std::uint32_t lock_read_only = 0x10, lock_discard = 0x2000,
                               lock_no_overwrite = 0x1000;

// The faces come in the same order as GL's cube map targets, so a face's number is also its offset
// from GL_TEXTURE_CUBE_MAP_POSITIVE_X.
enum class cube_face : std::uint32_t {
  pos_x = 0,
  neg_x = 1,
  pos_y = 2,
  neg_y = 3,
  pos_z = 4,
  neg_z = 5
};

// Flexible vertex format bits.
namespace fvf {
// Isolates the position kind, which is a field and not a set of flags: xyzb1 (0x006) contains the
// bits of both xyz and xyzrhw. Compare the masked value with a kind instead of testing single
// bits.
inline constexpr std::uint32_t position_mask = 0x400E;
inline constexpr std::uint32_t xyz = 0x002, xyzrhw = 0x004, xyzb1 = 0x006, xyzb2 = 0x008,
                               xyzb3 = 0x00A, xyzb4 = 0x00C, xyzb5 = 0x00E, xyzw = 0x4002;
// These are independent bits, so any of them may be added to a position kind.
inline constexpr std::uint32_t normal = 0x010, psize = 0x020, diffuse = 0x040, specular = 0x080;
// The number of coordinate sets is a four-bit field: (0x200 & tex_count_mask) >> tex_count_shift
// is 2.
inline constexpr std::uint32_t tex_count_mask = 0xF00, tex_count_shift = 8;
inline constexpr std::uint32_t last_beta_ubyte4 = 0x1000, last_beta_color = 0x8000;
// Values of the count field, so just one may be used: tex1 | tex2 equals tex3.
inline constexpr std::uint32_t tex1 = 0x100, tex2 = 0x200, tex3 = 0x300, tex4 = 0x400;
// The size bits of texture coordinate set i (two floats when clear).
inline constexpr std::uint32_t texcoord_size1(int i) {
  // Each set has two bits from bit 16 up, so i runs from 0 to 7. The code is not the count: 3
  // means one float, 0 two, 1 three and 2 four.
  return 3u << (i * 2 + 16);
}
inline constexpr std::uint32_t texcoord_size2(int) {
  return 0u;
}
inline constexpr std::uint32_t texcoord_size3(int i) {
  // For set 1 this is 1 << 18 = 0x40000. Giving one set two sizes merges their codes: three and
  // four floats together read as one float.
  return 1u << (i * 2 + 16);
}
inline constexpr std::uint32_t texcoord_size4(int i) {
  return 2u << (i * 2 + 16);
}
}  // namespace fvf

// Vertex declaration element types and usages.
enum class decl_type : std::uint8_t {
  float1 = 0,
  float2 = 1,
  float3 = 2,
  float4 = 3,
  color = 4,  // 0xAARRGGBB, read as four normalised values
  ubyte4 = 5,
  short2 = 6,
  short4 = 7,
  ubyte4n = 8,
  short2n = 9,
  short4n = 10,
  // Set apart from the run 0 to 10, so the values are not contiguous and cannot index a table of
  // just the listed types.
  unused = 17,
};
// The number 8 is skipped, so code that walks the usages cannot assume that every number up to 11
// has a name.
enum class decl_usage : std::uint8_t {
  position = 0,
  blend_weight = 1,
  blend_indices = 2,
  normal = 3,
  psize = 4,
  texcoord = 5,
  tangent = 6,
  binormal = 7,
  position_t = 9,
  color = 10,
  fog = 11,
};

}  // namespace platform::gfx
