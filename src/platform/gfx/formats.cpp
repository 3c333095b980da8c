// Texture formats in GL terms, and vertex layouts from flexible-vertex-format bits and from
// declarations.
#include <algorithm>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

// Swizzle sources for channels the stored texture lacks: such a channel reads as the constant and
// not as whatever the texel data holds.
constexpr GLint one = GL_ONE, zero = GL_ZERO;

// The number after the GL type is bytes per pixel, or bytes per 4x4 block in the rows marked
// compressed. Formats with no alpha or fewer channels are stored in the nearest GL format and
// corrected by a swizzle: x8r8g8b8 holds four bytes but reads alpha as one, and l8 spreads its
// single red channel over the three colours. Rows without a swizzle rely on the defaults of
// gl_format.
const gl_format formats[] = {
    {format::a8r8g8b8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {format::x8r8g8b8,
     GL_RGBA8,
     GL_BGRA,
     GL_UNSIGNED_BYTE,
     4,
     false,
     false,
     false,
     {GL_RED, GL_GREEN, GL_BLUE, one}},
    {format::r5g6b5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {format::x1r5g5b5,
     GL_RGB5_A1,
     GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV,
     2,
     false,
     false,
     false,
     {GL_RED, GL_GREEN, GL_BLUE, one}},
    {format::a1r5g5b5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {format::a4r4g4b4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {format::a8,
     GL_R8,
     GL_RED,
     GL_UNSIGNED_BYTE,
     1,
     false,
     false,
     false,
     {zero, zero, zero, GL_RED}},
    {format::l8,
     GL_R8,
     GL_RED,
     GL_UNSIGNED_BYTE,
     1,
     false,
     false,
     false,
     {GL_RED, GL_RED, GL_RED, one}},
    {format::v8u8,
     GL_RG8_SNORM,
     GL_RG,
     GL_BYTE,
     2,
     false,
     false,
     false,
     {GL_RED, GL_GREEN, one, one}},
    {format::dxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_BGRA, GL_UNSIGNED_BYTE, 8, true},
    {format::dxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_BGRA, GL_UNSIGNED_BYTE, 16, true},
    {format::dxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_BGRA, GL_UNSIGNED_BYTE, 16, true},
    {format::d16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false, true},
    {format::d24x8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, false, true},
    {format::d24s8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true,
     true},
};

}  // namespace

// A linear scan of the table. The pointer stays valid for the life of the program because the
// table is static, and a format without a row gives nullptr, so callers have to test for it.
const gl_format* find_format(format f) {
  for (const gl_format& g : formats) {
    if (g.fmt == f) return &g;
  }
  return nullptr;
}

std::uint32_t row_pitch(const gl_format& g, std::uint32_t w) {
  // Compressed rows count blocks, rounded up: a dxt1 row 5 pixels wide takes (5 + 3) / 4 = 2
  // blocks, or 16 bytes. The floor of one block matters only for a width of 0. Uncompressed rows
  // are packed tightly, so 3 pixels of r5g6b5 take 6 bytes with no padding to a multiple of 4.
  return g.compressed ? std::max(1u, (w + 3) / 4) * g.bytes : w * g.bytes;
}

std::uint32_t image_bytes(const gl_format& g, std::uint32_t w, std::uint32_t h) {
  // Block rows round up like block columns, so a 5x5 dxt5 image is 2 rows of 32 bytes, 64 in all.
  return g.compressed ? row_pitch(g, w) * std::max(1u, (h + 3) / 4) : w * h * g.bytes;
}

// Walks the bits in the fixed order in which such vertices store their fields, so the order of the
// steps below is itself the memory layout. On false, out may already hold some attributes and must
// not be used.
bool layout_from_fvf(std::uint32_t bits_in, vertex_layout& out) {
  out = {};
  std::uint32_t offset = 0;
  // Each attribute starts where the previous one ended. The running offset is captured by
  // reference, so moving a call moves every field after it.
  auto add = [&](int location, GLint size, GLenum type, bool normalized, std::uint32_t bytes) {
    out.attributes.push_back(
        {location, size, type, normalized ? GLboolean(GL_TRUE) : GLboolean(GL_FALSE), offset});
    offset += bytes;
  };
  const std::uint32_t pos = bits_in & fvf::position_mask;
  if (pos == fvf::xyzrhw || pos == fvf::xyzw) {
    add(attribute::position, 4, GL_FLOAT, false, 16);
    // Both forms have four floats, but only xyzrhw marks the vertex as already transformed.
    out.rhw = pos == fvf::xyzrhw;
  } else if (pos >= fvf::xyz && pos <= fvf::xyzb5) {
    add(attribute::position, 3, GL_FLOAT, false, 12);
    // xyz has no betas; xyzb1..xyzb5 have 1..5.
    const int betas = pos == fvf::xyz ? 0 : static_cast<int>((pos - fvf::xyzrhw) / 2);
    // With either flag the last beta holds four packed bone indices in place of a weight. For
    // xyzb4 that leaves 3 weights at offset 12 and the indices at offset 24, and the next field
    // starts at 28.
    const bool last_index = (bits_in & (fvf::last_beta_ubyte4 | fvf::last_beta_color)) != 0;
    int weights = last_index ? betas - 1 : betas;
    if (weights > 0) {
      // One attribute carries at most four floats, so xyzb5 is accepted only when its last beta
      // holds indices.
      if (weights > 4) return false;
      add(attribute::blend_weight, weights, GL_FLOAT, false, 4u * weights);
      out.blend_weights = weights;
    }
    if (last_index && betas > 0) {
      const bool color = (bits_in & fvf::last_beta_color) != 0;
      out.attributes.push_back({attribute::blend_indices, color ? GL_BGRA : 4, GL_UNSIGNED_BYTE,
                                GLboolean(color ? GL_TRUE : GL_FALSE), offset});
      offset += 4;
    }
  } else {
    return false;
  }
  if (bits_in & fvf::normal) {
    add(attribute::normal, 3, GL_FLOAT, false, 12);
    out.normal = true;
  }
  if (bits_in & fvf::psize) {
    add(attribute::psize, 1, GL_FLOAT, false, 4);
    out.psize = true;
  }
  if (bits_in & fvf::diffuse) {
    // GL_BGRA stands in for the component count and makes GL reorder the bytes of a packed colour.
    // GL accepts it for unsigned bytes only when they are normalized.
    add(attribute::diffuse, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
    out.diffuse = true;
  }
  if (bits_in & fvf::specular) {
    add(attribute::specular, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
    out.specular = true;
  }
  const int count = static_cast<int>((bits_in & fvf::tex_count_mask) >> fvf::tex_count_shift);
  if (count > 8) return false;
  for (int i = 0; i < count; ++i) {
    // Each set has a two-bit size code starting at bit 16, and code 0 means two floats, the common
    // case. Set 1 uses bits 18 and 19, so a 1 there gives three floats, 12 bytes.
    static constexpr int sizes[4] = {2, 3, 4, 1};
    const int size = sizes[(bits_in >> (16 + 2 * i)) & 3];
    add(attribute::texcoord0 + i, size, GL_FLOAT, false, 4u * size);
    out.texcoord_size[i] = static_cast<std::uint8_t>(size);
  }
  out.texcoords = count;
  // The fields are packed without gaps, so the final offset is the vertex size: xyz, normal,
  // diffuse and one two-float set give 12 + 12 + 4 + 8 = 36.
  out.stride = offset;
  return true;
}

bool layout_from_declaration(const std::vector<vertex_element>& elements, vertex_layout& out) {
  out = {};
  // One bit per attribute location already taken.
  std::uint32_t used = 0;
  for (const vertex_element& e : elements) {
    if (e.stream != 0) return false;  // one stream
    // The float cases below set only a size, so they depend on the default type and normalization
    // of vertex_attribute.
    vertex_attribute a;
    a.offset = e.offset;
    std::uint32_t bytes = 0;
    switch (e.type) {
      case decl_type::float1:
        a.size = 1;
        bytes = 4;
        break;
      case decl_type::float2:
        a.size = 2;
        bytes = 8;
        break;
      case decl_type::float3:
        a.size = 3;
        bytes = 12;
        break;
      case decl_type::float4:
        a.size = 4;
        bytes = 16;
        break;
      case decl_type::color:
        a.size = GL_BGRA;
        a.type = GL_UNSIGNED_BYTE;
        a.normalized = GL_TRUE;
        bytes = 4;
        break;
      case decl_type::ubyte4:
        a.size = 4;
        a.type = GL_UNSIGNED_BYTE;
        bytes = 4;
        break;
      case decl_type::ubyte4n:
        a.size = 4;
        a.type = GL_UNSIGNED_BYTE;
        a.normalized = GL_TRUE;
        bytes = 4;
        break;
      case decl_type::short2:
        a.size = 2;
        a.type = GL_SHORT;
        bytes = 4;
        break;
      case decl_type::short4:
        a.size = 4;
        a.type = GL_SHORT;
        bytes = 8;
        break;
      case decl_type::short2n:
        a.size = 2;
        a.type = GL_SHORT;
        a.normalized = GL_TRUE;
        bytes = 4;
        break;
      case decl_type::short4n:
        a.size = 4;
        a.type = GL_SHORT;
        a.normalized = GL_TRUE;
        bytes = 8;
        break;
      default:
        return false;
    }
    // GL_BGRA is an enum value and not a count, so it has to become 4 before it is stored as a
    // number of components.
    const int components = a.size == GL_BGRA ? 4 : a.size;
    switch (e.usage) {
      case decl_usage::position:
        if (e.usage_index != 0) return false;
        a.location = attribute::position;
        break;
      case decl_usage::position_t:
        a.location = attribute::position;
        out.rhw = true;
        break;
      case decl_usage::blend_weight:
        a.location = attribute::blend_weight;
        out.blend_weights = components;
        break;
      case decl_usage::blend_indices:
        a.location = attribute::blend_indices;
        break;
      case decl_usage::normal:
        a.location = attribute::normal;
        out.normal = true;
        break;
      case decl_usage::psize:
        a.location = attribute::psize;
        out.psize = true;
        break;
      case decl_usage::color:
        if (e.usage_index > 1) return false;
        a.location = e.usage_index == 0 ? attribute::diffuse : attribute::specular;
        (e.usage_index == 0 ? out.diffuse : out.specular) = true;
        break;
      case decl_usage::texcoord:
        if (e.usage_index > 7) return false;
        a.location = attribute::texcoord0 + e.usage_index;
        out.texcoord_size[e.usage_index] = static_cast<std::uint8_t>(components);
        // Keeps the highest set index plus one and not the number of sets seen. A declaration with
        // only set 2 gives 3, and the loop at the end fills in sizes for sets 0 and 1.
        out.texcoords = std::max(out.texcoords, e.usage_index + 1);
        break;
      case decl_usage::tangent:
        a.location = attribute::tangent;
        break;
      case decl_usage::binormal:
        a.location = attribute::binormal;
        break;
      default:
        return false;
    }
    // position and position_t share a location, so a declaration with both is refused here too.
    if (used & (1u << a.location)) return false;  // two elements in one slot
    used |= 1u << a.location;
    out.attributes.push_back(a);
    // Elements may come in any order and leave gaps, so the stride is the furthest end of any
    // element: float3 at 0 and float2 at 16 give 24. Padding after the last element is not
    // counted.
    out.stride = std::max(out.stride, a.offset + bytes);
  }
  // Sets the declaration skips read as zero; the key needs a size for each.
  for (int i = 0; i < out.texcoords; ++i) {
    if (out.texcoord_size[i] == 0) out.texcoord_size[i] = 2;
  }
  // A layout needs a position, so an empty declaration fails as well, though out has been reset by
  // then.
  return (used & (1u << attribute::position)) != 0;
}

}  // namespace platform::gfx
