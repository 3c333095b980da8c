// Textures, surfaces, vertex and index buffers and declarations: creation with checked sizes,
// locks into CPU copies and uploads on unlock, from the main thread or a loader thread.
#include <algorithm>
#include <cstring>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

// The target for binding and parameters. Image uploads to a cube name one of its faces instead, so
// callers work that out separately.
GLenum target_of(base_texture::kind k) {
  switch (k) {
    case base_texture::kind::cube:
      return GL_TEXTURE_CUBE_MAP;
    case base_texture::kind::volume:
      return GL_TEXTURE_3D;
    default:
      return GL_TEXTURE_2D;
  }
}

// Counts how often the largest side halves before it reaches 1: 640 x 480 gives 640, 320, 160, 80,
// 40, 20, 10, 5, 2, 1, ten levels.
std::uint32_t mip_count(std::uint32_t w, std::uint32_t h, std::uint32_t d) {
  std::uint32_t n = 1;
  for (std::uint32_t m = std::max({w, h, d}); m > 1; m >>= 1) ++n;
  return n;
}

// Uploads a buffer range through a binding point the draws never use.
void upload_buffer(GLuint name, const std::vector<std::uint8_t>& data, std::uint32_t begin,
                   std::uint32_t end, bool whole) {
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  // The whole form allocates the GL storage and has to come first; the partial form writes into
  // storage that exists. An empty range sends nothing, which is how read-only locks end.
  if (whole) {
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(),
                 GL_DYNAMIC_DRAW);
  } else if (end > begin) {
    glBufferSubData(GL_COPY_WRITE_BUFFER, begin, end - begin, data.data() + begin);
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

hresult lock_range(std::vector<std::uint8_t>& cpu, bool& locked, std::uint32_t& begin,
                   std::uint32_t& end, std::uint32_t offset, std::uint32_t size, void** data) {
  // Every refusal happens before anything is written, so a failed lock leaves the buffer's state
  // and the caller's pointer as they were.
  if (!data || locked) return os::err_invalidcall;
  const std::uint32_t total = static_cast<std::uint32_t>(cpu.size());
  // Checked before the subtractions below, which would otherwise wrap round for an offset past the
  // end.
  if (offset > total) return os::err_invalidcall;
  if (size == 0) size = total - offset;  // 0 locks the rest
  // Comparing with the remainder avoids adding offset and size, which could overflow. With 100
  // bytes, offset 40 and size 0 lock bytes 40 to 99, while offset 40 and size 61 fail.
  if (size > total - offset) return os::err_invalidcall;
  *data = cpu.data() + offset;
  begin = offset;
  end = offset + size;
  locked = true;
  return os::s_ok;
}

}  // namespace

// ---- Textures ----------------------------------------------------------------------------

std::uint32_t base_texture::width(std::uint32_t level) const {
  // Sides halve per level but stop at 1: level 5 of a 64 x 16 texture is 2 x 1.
  return std::max(1u, width_ >> level);
}
std::uint32_t base_texture::height(std::uint32_t level) const {
  return std::max(1u, height_ >> level);
}
std::uint32_t base_texture::depth(std::uint32_t level) const {
  return std::max(1u, depth_ >> level);
}

std::uint32_t base_texture::level_size(std::uint32_t level) const {
  // Dereferences the format without a test, so it may be called only once init has accepted the
  // format.
  return image_bytes(*find_format(fmt_), width(level), height(level)) * depth(level);
}

hresult base_texture::init(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t levels,
                           std::uint32_t usage, format f, pool p) {
  // All checks come before the members and GL objects are touched. The caller releases the texture
  // on any failure.
  const gl_format* g = find_format(f);
  const caps& c = dev_->get_caps();
  if (!g || w == 0 || h == 0 || d == 0) return os::err_invalidcall;
  if ((usage & usage_render_target) && os::failed(check_device_format(usage_render_target, f))) {
    return os::err_invalidcall;
  }
  if (g->depth && kind_ == kind::volume) return os::err_invalidcall;
  const std::uint32_t limit =
      static_cast<std::uint32_t>(kind_ == kind::volume ? c.max_volume_extent : c.max_texture_width);
  if (w > limit || h > limit || d > limit) return os::err_invalidcall;
  const std::uint32_t full = mip_count(w, h, d);
  // 0 asks for the full chain, and a larger count than the chain has is cut to it: 12 levels for
  // 64 x 64 become 7.
  if (levels == 0 || levels > full) levels = full;
  if (usage & (usage_render_target | usage_depth_stencil)) {
    if (p != pool::default_pool) return os::err_invalidcall;
  }
  width_ = w;
  height_ = h;
  depth_ = d;
  levels_ = levels;
  usage_ = usage;
  fmt_ = f;
  pool_ = p;
  const GLenum target = target_of(kind_);
  glGenTextures(1, &gl_);
  glActiveTexture(upload_unit);
  glBindTexture(target, gl_);
  // GL expects levels down to 1 x 1 unless told where the chain ends; without this, a shorter
  // chain would be incomplete and could not be sampled with mip filtering.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  // The swizzle acts when the texture is sampled, so the stored texels keep the layout the locks
  // hand out.
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, g->swizzle);
  // Without S3TC in the driver, DXT levels are stored decompressed.
  const bool unpack = g->compressed && !c.dxt_compression;
  const GLenum internal = unpack ? GL_RGBA8 : g->internal;
  const int faces = kind_ == kind::cube ? 6 : 1;
  for (int face = 0; face < faces; ++face) {
    for (std::uint32_t l = 0; l < levels; ++l) {
      const GLsizei lw = static_cast<GLsizei>(width(l)), lh = static_cast<GLsizei>(height(l));
      const GLenum t = kind_ == kind::cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      if (g->compressed && !unpack) {
        const GLsizei bytes = static_cast<GLsizei>(level_size(l));
        // The byte count must match the level's size in blocks exactly, and the zeros give the
        // level defined contents until its first upload.
        std::vector<std::uint8_t> zero(static_cast<std::size_t>(bytes));
        glCompressedTexImage2D(t, static_cast<GLint>(l), internal, lw, lh, 0, bytes, zero.data());
      } else if (kind_ == kind::volume) {
        glTexImage3D(t, static_cast<GLint>(l), static_cast<GLint>(internal), lw, lh,
                     static_cast<GLsizei>(depth(l)), 0, g->layout, g->type, nullptr);
      } else {
        glTexImage2D(t, static_cast<GLint>(l), static_cast<GLint>(internal), lw, lh, 0,
                     unpack ? GL_BGRA : g->layout, unpack ? GL_UNSIGNED_BYTE : g->type, nullptr);
      }
    }
  }
  glBindTexture(target, 0);
  // gl_ is already set at this point, so the destructor deletes the name when the create function
  // releases the failed texture.
  if (glGetError() != GL_NO_ERROR) return os::err_outofvideomemory;
  // One entry per face and level, all empty: a level takes CPU memory only after its first lock.
  cpu_.resize(static_cast<std::size_t>(faces) * levels);
  // A GL fence covers the commands issued before it, so it is placed after the last one.
  place_fence(dev_->internals(), fence_);
  return os::s_ok;
}

base_texture::~base_texture() {
  if (gl_) glDeleteTextures(1, &gl_);
  // exchange takes the pointer and leaves null in one step, so the same sync object is not picked
  // up twice.
  if (void* f = fence_.exchange(nullptr)) glDeleteSync(static_cast<GLsync>(f));
}

std::vector<std::uint8_t>& base_texture::cpu_level(std::uint32_t face, std::uint32_t level) {
  // The levels of one face lie together: face 2, level 1 of a cube with 4 levels is entry 9.
  std::vector<std::uint8_t>& v = cpu_[face * levels_ + level];
  // A first lock sees zeros, not texels read back from the GPU. The copy is kept after unlock, so
  // later locks see what was last written.
  if (v.empty()) v.assign(level_size(level), 0);
  return v;
}

hresult base_texture::lock(std::uint32_t face, std::uint32_t level, const os::rect* r,
                           std::uint32_t, locked_rect& out) {
  try {
    // The texture keeps no record of being locked; unlock relies on the CPU copy existing. The
    // flags are ignored, so every unlock uploads, even after a read-only lock.
    if (level >= levels_ || face >= (kind_ == kind::cube ? 6u : 1u)) return os::err_invalidcall;
    // The GPU draws into these, and the CPU copy would not follow it.
    if (usage_ & (usage_render_target | usage_depth_stencil)) return os::err_invalidcall;
    const gl_format& g = *find_format(fmt_);
    std::vector<std::uint8_t>& data = cpu_level(face, level);
    out.pitch = static_cast<int>(row_pitch(g, width(level)));
    std::size_t offset = 0;
    if (r) {
      const int w = static_cast<int>(width(level)), h = static_cast<int>(height(level));
      // Empty and inverted rectangles are refused as well as those reaching outside the level.
      if (r->left < 0 || r->top < 0 || r->right > w || r->bottom > h || r->left >= r->right ||
          r->top >= r->bottom) {
        return os::err_invalidcall;
      }
      const int block = g.compressed ? 4 : 1;  // compressed rows are rows of 4x4 blocks
      // The pitch stays that of the whole level, so callers step rows the same way with or without
      // a rectangle. For a compressed format, left 8 and top 4 mean one row of blocks down and two
      // blocks along; positions inside a block round down to its start.
      offset = static_cast<std::size_t>(r->top / block) * static_cast<std::size_t>(out.pitch) +
               static_cast<std::size_t>(r->left / block) * g.bytes;
    }
    out.bits = data.data() + offset;
    return os::s_ok;
  } catch (...) {
    // The copy is allocated on demand, and running out of memory becomes an error code here
    // instead of an exception reaching the caller.
    return os::e_outofmemory;
  }
}

// Sends the whole level, whatever rectangle was locked. The level's CPU copy must exist, which
// unlock checks first.
void base_texture::upload(std::uint32_t face, std::uint32_t level) {
  const gl_format& g = *find_format(fmt_);
  const std::vector<std::uint8_t>& data = cpu_[face * levels_ + level];
  const GLenum target = target_of(kind_);
  const GLenum t = kind_ == kind::cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
  const GLsizei w = static_cast<GLsizei>(width(level)), h = static_cast<GLsizei>(height(level));
  const GLint l = static_cast<GLint>(level);
  glActiveTexture(upload_unit);
  glBindTexture(target, gl_);
  if (kind_ == kind::volume) {
    glTexSubImage3D(t, l, 0, 0, 0, w, h, static_cast<GLsizei>(depth(level)), g.layout, g.type,
                    data.data());
  } else if (g.compressed && dev_->get_caps().dxt_compression) {
    glCompressedTexSubImage2D(t, l, 0, 0, w, h, g.internal, static_cast<GLsizei>(data.size()),
                              data.data());
  } else if (g.compressed) {
    // init gave such textures RGBA8 storage, so the blocks are unpacked to four bytes per texel
    // before they are sent.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    decompress_dxt(fmt_, data.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                   bgra.data());
    glTexSubImage2D(t, l, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
  } else {
    glTexSubImage2D(t, l, 0, 0, w, h, g.layout, g.type, data.data());
  }
  // Textures that make their own mip levels rebuild them from a new top level.
  const bool last_face = kind_ != kind::cube || face == 5;
  if ((usage_ & usage_auto_gen_mipmap) && level == 0 && last_face && levels_ > 1 && !g.compressed) {
    glGenerateMipmap(target);
  }
  glBindTexture(target, 0);
  // Placed after the upload and the mip generation, so the fence covers both.
  place_fence(dev_->internals(), fence_);
}

hresult base_texture::unlock(std::uint32_t face, std::uint32_t level) {
  if (level >= levels_ || face >= (kind_ == kind::cube ? 6u : 1u)) return os::err_invalidcall;
  // An empty copy means this level has never been locked.
  if (cpu_[face * levels_ + level].empty()) return os::err_invalidcall;
  // Unpacking compressed blocks allocates memory and may throw.
  try {
    upload(face, level);
  } catch (...) {
    return os::e_outofmemory;
  }
  return os::s_ok;
}

void base_texture::generate_mip_sub_levels() {
  // Does nothing for a single level or for compressed formats, the same cases upload leaves out.
  if (levels_ < 2 || find_format(fmt_)->compressed) return;
  const GLenum target = target_of(kind_);
  glActiveTexture(upload_unit);
  glBindTexture(target, gl_);
  glGenerateMipmap(target);
  glBindTexture(target, 0);
}

hresult base_texture::surface_of(std::uint32_t face, std::uint32_t level, surface** out) {
  // Volume levels are reached through lock_box and have no surfaces.
  if (!out || level >= levels_ || kind_ == kind::volume) return os::err_invalidcall;
  auto* s = new surface(dev_);
  s->owner_ = this;
  // The surface holds a reference to its texture until its destructor releases it, so the texture
  // outlives all surfaces made from it.
  add_ref();
  s->face_ = face;
  s->level_ = level;
  s->desc_ = {fmt_, usage_, pool_, 0, width(level), height(level)};
  // The serial identifies this surface in the device's lists, where an address could be reused by
  // a later object.
  s->serial_ = dev_->internals().next_serial++;
  *out = s;
  return os::s_ok;
}

hresult texture::lock_rect(std::uint32_t level, locked_rect& out, const os::rect* r,
                           std::uint32_t flags) {
  // A plain texture is stored as face 0 of one face.
  return lock(0, level, r, flags, out);
}
hresult texture::unlock_rect(std::uint32_t level) {
  return unlock(0, level);
}
hresult texture::get_surface_level(std::uint32_t level, surface** out) {
  return surface_of(0, level, out);
}
hresult texture::get_level_desc(std::uint32_t level, surface_desc& out) const {
  if (level >= levels_) return os::err_invalidcall;
  out = {fmt_, usage_, pool_, 0, width(level), height(level)};
  return os::s_ok;
}

hresult cube_texture::lock_rect(cube_face face, std::uint32_t level, locked_rect& out,
                                const os::rect* r, std::uint32_t flags) {
  // The enum value is used directly as the face index, and upload adds it to
  // GL_TEXTURE_CUBE_MAP_POSITIVE_X, so its order must be GL's: +x, -x, +y, -y, +z, -z. Values out
  // of range are refused in lock.
  return lock(static_cast<std::uint32_t>(face), level, r, flags, out);
}
hresult cube_texture::unlock_rect(cube_face face, std::uint32_t level) {
  return unlock(static_cast<std::uint32_t>(face), level);
}
hresult cube_texture::get_cube_map_surface(cube_face face, std::uint32_t level, surface** out) {
  return surface_of(static_cast<std::uint32_t>(face), level, out);
}

hresult volume_texture::lock_box(std::uint32_t level, locked_box& out, std::uint32_t flags) {
  // Locks the whole level through the shared path, which returns a row pitch; out is filled in
  // only on success.
  locked_rect r;
  const hresult h = lock(0, level, nullptr, flags, r);
  if (os::failed(h)) return h;
  out.row_pitch = r.pitch;
  // Slices follow each other without gaps: a row pitch of 64 and a height of 8 put them 512 bytes
  // apart. Counting texel rows is right because compressed volumes are refused at creation.
  out.slice_pitch = r.pitch * static_cast<int>(height(level));
  out.bits = r.bits;
  return os::s_ok;
}
hresult volume_texture::unlock_box(std::uint32_t level) {
  return unlock(0, level);
}

hresult device::create_texture(std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                               std::uint32_t usage, format f, pool p, texture** out) {
  // The result is cleared first, so after a failure in init the caller holds null and not an old
  // pointer.
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  auto* t = new texture(this);
  const hresult r = t->init(w, h, 1, levels, usage, f, p);
  if (os::failed(r)) {
    // Releasing runs the destructor, which frees whatever GL objects init had made.
    t->release();
    return r;
  }
  *out = t;
  return os::s_ok;
}

hresult device::create_cube_texture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                    format f, pool p, cube_texture** out) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  auto* t = new cube_texture(this);
  // One edge serves as width and height, so the faces are square, as GL requires.
  const hresult r = t->init(edge, edge, 1, levels, usage, f, p);
  if (os::failed(r)) {
    t->release();
    return r;
  }
  *out = t;
  return os::s_ok;
}

hresult device::create_volume_texture(std::uint32_t w, std::uint32_t h, std::uint32_t d,
                                      std::uint32_t levels, std::uint32_t usage, format f, pool p,
                                      volume_texture** out) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  // Refused before any object exists, since the volume path in upload has no handling for
  // compressed blocks.
  if (find_format(f) && find_format(f)->compressed) return os::err_invalidcall;
  auto* t = new volume_texture(this);
  const hresult r = t->init(w, h, d, levels, usage, f, p);
  if (os::failed(r)) {
    t->release();
    return r;
  }
  *out = t;
  return os::s_ok;
}

// ---- Surfaces ----------------------------------------------------------------------------

surface::~surface() {
  // Framebuffers belong to the main context; surfaces made on a loader thread have none.
  device::state& s = dev_->internals();
  // Must come before the GL names are deleted below, because a new object may be given the same
  // name.
  if (s.on_main_thread()) forget_surface(s, serial_);
  // Surfaces of a texture level have neither name set and hold just the owner reference; render
  // targets and depth surfaces own their name themselves.
  if (gl_texture_) glDeleteTextures(1, &gl_texture_);
  if (gl_renderbuffer_) glDeleteRenderbuffers(1, &gl_renderbuffer_);
  if (owner_) owner_->release();
}

hresult surface::get_desc(surface_desc& out) const {
  out = desc_;
  return os::s_ok;
}

hresult surface::lock_rect(locked_rect& out, const os::rect* r, std::uint32_t flags) {
  try {
    // Three kinds of surface meet here: a texture level passes the lock to its texture, a render
    // target reads its pixels back, and an offscreen surface uses the CPU memory it already has.
    if (locked_) return os::err_invalidcall;
    const gl_format* g = find_format(desc_.fmt);
    if (owner_) {
      if (owner_->type() == base_texture::kind::volume) return os::err_invalidcall;
      // The rectangle is passed on but the flags are not, as the texture ignores them.
      const hresult h = owner_->lock(face_, level_, r, 0, out);
      if (os::succeeded(h)) locked_ = true;
      return h;
    }
    if (!lockable_ || g->compressed) return os::err_invalidcall;
    // A lockable render target: its pixels are read back, unless the copy of the last lock
    // still holds them (it has not been the device's target since).
    device::state& ds = dev_->internals();
    std::vector<std::uint32_t>& current = ds.current_copies;
    // A listed serial means cpu_ still matches the target. While the surface is the device's
    // current target the list is not enough, since draws may have changed it, and the pixels are
    // read again.
    const bool listed = std::find(current.begin(), current.end(), serial_) != current.end();
    if (gl_texture_ && (!listed || ds.render_target == this)) {
      std::vector<argb> px;
      const hresult h = dev_->read_pixels(
          this, {0, 0, static_cast<int>(desc_.width), static_cast<int>(desc_.height)}, px);
      if (os::failed(h)) return h;
      // Pixels arrive as 4-byte values and are copied unchanged, so a format of another size
      // cannot be served.
      if (g->bytes != 4) return os::err_invalidcall;
      cpu_.resize(px.size() * 4);
      std::memcpy(cpu_.data(), px.data(), cpu_.size());
      if (!listed) current.push_back(serial_);
    }
    out.pitch = static_cast<int>(row_pitch(*g, desc_.width));
    std::size_t offset = 0;
    if (r) {
      if (r->left < 0 || r->top < 0 || r->right > static_cast<int>(desc_.width) ||
          r->bottom > static_cast<int>(desc_.height) || r->left >= r->right ||
          r->top >= r->bottom) {
        return os::err_invalidcall;
      }
      // The surface is not compressed at this point, so rows and columns count single pixels. With
      // 4 bytes per pixel, left 10 and top 2 give two pitches plus 40 bytes.
      offset = static_cast<std::size_t>(r->top) * static_cast<std::size_t>(out.pitch) +
               static_cast<std::size_t>(r->left) * g->bytes;
    }
    out.bits = cpu_.data() + offset;
    // Set after the last check, so a refused rectangle does not leave the surface locked.
    locked_ = true;
    read_only_ = (flags & lock_read_only) != 0;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult surface::unlock_rect() {
  if (!locked_) return os::err_invalidcall;
  // Cleared before the upload, so the surface can be locked again even if the texture reports a
  // failure.
  locked_ = false;
  if (owner_) return owner_->unlock(face_, level_);
  // The whole surface is written back, not just the locked rectangle. An offscreen surface has no
  // GL texture, and its unlock merely ends the lock.
  if (gl_texture_ && !read_only_) {  // write what the lock changed back into the target
    const gl_format& g = *find_format(desc_.fmt);
    glActiveTexture(upload_unit);
    glBindTexture(GL_TEXTURE_2D, gl_texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(desc_.width),
                    static_cast<GLsizei>(desc_.height), g.layout, g.type, cpu_.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return os::s_ok;
}

namespace {

hresult make_surface(device* d, std::uint32_t w, std::uint32_t h, format f, std::uint32_t usage,
                     std::uint32_t samples, bool gpu, surface*& s, surface_desc& desc,
                     std::uint32_t& gl_texture, std::uint32_t& gl_rb) {
  const gl_format* g = find_format(f);
  const caps& c = d->get_caps();
  if (!g || w == 0 || h == 0 || w > static_cast<std::uint32_t>(c.max_texture_width) ||
      h > static_cast<std::uint32_t>(c.max_texture_height)) {
    return os::err_invalidcall;
  }
  // One sample means no multisampling, so 1 and 0 take the same path.
  if (samples == 1) samples = 0;
  if (samples > static_cast<std::uint32_t>(c.max_multisample)) return os::err_invalidcall;
  desc = {f, usage, gpu ? pool::default_pool : pool::system_mem, samples, w, h};
  if (gpu) {
    // Multisampled surfaces become renderbuffers and the others textures. Only the texture form
    // can be written by unlock_rect.
    if (samples) {
      glGenRenderbuffers(1, &gl_rb);
      glBindRenderbuffer(GL_RENDERBUFFER, gl_rb);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), g->internal,
                                       static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    } else {
      glGenTextures(1, &gl_texture);
      glActiveTexture(upload_unit);
      glBindTexture(GL_TEXTURE_2D, gl_texture);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(g->internal), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h), 0, g->layout, g->type, nullptr);
      // Declares the single level to be the whole chain; otherwise GL would wait for smaller
      // levels and treat the texture as incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The names went straight into the caller's fields, so releasing the surface after this error
    // deletes them.
    if (glGetError() != GL_NO_ERROR) return os::err_outofvideomemory;
  }
  s->serial_ = d->internals().next_serial++;
  return os::s_ok;
}

}  // namespace

hresult device::create_render_target(std::uint32_t w, std::uint32_t h, format f,
                                     std::uint32_t multisample, bool lockable, surface** out) {
  if (!out || os::failed(check_device_format(usage_render_target, f))) return os::err_invalidcall;
  *out = nullptr;
  auto* s = new surface(this);
  const hresult r = make_surface(this, w, h, f, usage_render_target, multisample, true, s, s->desc_,
                                 s->gl_texture_, s->gl_renderbuffer_);
  if (os::failed(r)) {
    s->release();
    return r;
  }
  // Locks work through gl_texture_, which a multisampled surface does not have, so the request is
  // dropped for those without an error.
  s->lockable_ = lockable && s->desc_.multisample == 0;
  *out = s;
  return os::s_ok;
}

hresult device::create_depth_stencil_surface(std::uint32_t w, std::uint32_t h, format f,
                                             std::uint32_t multisample, surface** out) {
  if (!out || os::failed(check_device_format(usage_depth_stencil, f))) return os::err_invalidcall;
  *out = nullptr;
  auto* s = new surface(this);
  const hresult r = make_surface(this, w, h, f, usage_depth_stencil, multisample, true, s, s->desc_,
                                 s->gl_texture_, s->gl_renderbuffer_);
  if (os::failed(r)) {
    s->release();
    return r;
  }
  *out = s;
  return os::s_ok;
}

hresult device::create_offscreen_plain_surface(std::uint32_t w, std::uint32_t h, format f,
                                               surface** out) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  const gl_format* g = find_format(f);
  if (!g || g->depth) return os::err_invalidcall;
  try {
    auto* s = new surface(this);
    // With gpu false no GL object is made; these two just fill the parameters.
    std::uint32_t unused_texture = 0, unused_rb = 0;
    const hresult r =
        make_surface(this, w, h, f, 0, 0, false, s, s->desc_, unused_texture, unused_rb);
    if (os::failed(r)) {
      s->release();
      return r;
    }
    // The pixels live in CPU memory alone and start as zeros.
    s->cpu_.assign(image_bytes(*g, w, h), 0);
    s->lockable_ = true;
    *out = s;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

// ---- Buffers -----------------------------------------------------------------------------

namespace {

// Deleting a buffer unbinds it, and its name may come back: the binding caches forget it.
void forget_buffer(device::state& s, GLuint name) {
  // The cached bindings describe the main context, so a loader thread must leave them alone. If a
  // deleted name stayed cached, a new buffer given the same name would look bound already.
  if (!s.on_main_thread()) return;
  if (s.bound_array == name) s.bound_array = 0;
  if (s.bound_elements == name) s.bound_elements = 0;
}

}  // namespace

gpu_buffer::~gpu_buffer() {
  forget_buffer(dev_->internals(), gl_);
  if (gl_) glDeleteBuffers(1, &gl_);
  if (void* f = fence_.exchange(nullptr)) glDeleteSync(static_cast<GLsync>(f));
}

hresult gpu_buffer::lock(std::uint32_t offset, std::uint32_t size, void** data,
                         std::uint32_t flags) {
  // The caller gets a pointer into the CPU copy, so the lock need not wait for the GPU to finish
  // with the buffer.
  const hresult h = lock_range(cpu_, locked_, lock_begin_, lock_end_, offset, size, data);
  // A read-only lock changes nothing: its unlock uploads nothing.
  if (os::succeeded(h) && (flags & lock_read_only)) lock_end_ = lock_begin_;
  return h;
}

hresult gpu_buffer::unlock() {
  if (!locked_) return os::err_invalidcall;
  locked_ = false;
  // Sends just the locked bytes: a lock at offset 40 of 20 bytes uploads 40 to 59.
  upload_buffer(gl_, cpu_, lock_begin_, lock_end_, false);
  place_fence(dev_->internals(), fence_);
  return os::s_ok;
}

// The largest buffer the device makes, a guard against sizes read from files.
inline constexpr std::uint32_t max_buffer_bytes = 256u << 20;

hresult device::create_vertex_buffer(std::uint32_t length, std::uint32_t, std::uint32_t fvf_bits,
                                     pool, vertex_buffer** out) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  // The limit is 256 MiB. Usage and pool are accepted but have no influence on how the buffer is
  // made.
  if (length == 0 || length > max_buffer_bytes) return os::err_invalidcall;
  try {
    auto* b = new vertex_buffer(this);
    b->cpu_.assign(length, 0);
    b->fvf_ = fvf_bits;
    b->serial_ = s_->next_serial++;
    glGenBuffers(1, &b->gl_);
    // This first upload creates the GL storage at its full size; unlocks later replace parts of it
    // and never resize it.
    upload_buffer(b->gl_, b->cpu_, 0, length, true);
    place_fence(*s_, b->fence_);
    *out = b;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult device::create_index_buffer(std::uint32_t length, std::uint32_t, format f, pool,
                                    index_buffer** out) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  if (length == 0 || length > max_buffer_bytes) return os::err_invalidcall;
  // Indices are 16 or 32 bits wide; other formats are refused before anything is allocated.
  if (f != format::index16 && f != format::index32) return os::err_invalidcall;
  try {
    auto* b = new index_buffer(this);
    b->cpu_.assign(length, 0);
    b->fmt_ = f;
    glGenBuffers(1, &b->gl_);
    upload_buffer(b->gl_, b->cpu_, 0, length, true);
    place_fence(*s_, b->fence_);
    *out = b;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult device::create_vertex_declaration(const vertex_element* elements,
                                          vertex_declaration** out) {
  if (!out || !elements) return os::err_invalidcall;
  *out = nullptr;
  try {
    std::vector<vertex_element> list;
    for (const vertex_element* e = elements; e->stream != 0xFF; ++e) {
      // Bounds the walk through the caller's array: 64 elements followed by the marker pass, a
      // 65th element fails. The marker itself is not stored.
      if (list.size() >= 64) return os::err_invalidcall;  // a list without its end marker
      list.push_back(*e);
    }
    auto layout = std::make_unique<vertex_layout>();
    // The layout is worked out before the declaration object exists, so a refused list leaves
    // nothing to release.
    if (!layout_from_declaration(list, *layout)) return os::err_invalidcall;
    layout->serial = s_->next_serial++;
    auto* d = new vertex_declaration(this);
    d->elements_ = std::move(list);
    d->layout_ = std::move(layout);
    *out = d;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

vertex_declaration::vertex_declaration(device* d) : resource(d) {}
vertex_declaration::~vertex_declaration() = default;

// ---- Render to surface -------------------------------------------------------------------

hresult device::create_render_to_surface(std::uint32_t w, std::uint32_t h, format f,
                                         bool depth_stencil, format depth_format,
                                         render_to_surface** out) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  auto* r = new render_to_surface(this);
  r->width_ = w;
  r->height_ = h;
  r->fmt_ = f;
  if (depth_stencil) {
    // The depth surface is made once, with the size every target must have, and is reused by each
    // begin_scene.
    const hresult h2 = create_depth_stencil_surface(w, h, depth_format, 0, &r->depth_);
    if (os::failed(h2)) {
      r->release();
      return h2;
    }
  }
  *out = r;
  return os::s_ok;
}

render_to_surface::~render_to_surface() {
  // Ending an open scene gives the device back its own target before this object goes away.
  if (active_) end_scene();
  gfx::release(depth_);
}

hresult render_to_surface::begin_scene(surface* target, const viewport* vp) {
  // The target must match the size given at creation exactly, as the depth surface was made for
  // it. Scenes on one object do not nest.
  if (active_ || !target || target->desc_.width != width_ || target->desc_.height != height_) {
    return os::err_invalidcall;
  }
  // The device's target, depth surface and viewport are saved before any of them is changed;
  // end_scene puts them back and releases the two surfaces.
  dev_->get_render_target(0, &saved_target_);
  if (os::failed(dev_->get_depth_stencil_surface(&saved_depth_))) saved_depth_ = nullptr;
  saved_viewport_ = dev_->get_viewport();
  hresult r = dev_->set_render_target(0, target);
  // Without a depth surface of its own this passes null, so the device's depth surface is not used
  // with the new target.
  if (os::succeeded(r)) r = dev_->set_depth_stencil_surface(depth_);
  if (os::succeeded(r) && vp) r = dev_->set_viewport(*vp);
  if (os::succeeded(r)) r = dev_->begin_scene();
  // Set even when a step failed, because end_scene refuses to run on an inactive object and it
  // does the restoring. The caller still gets the first error and needs no end_scene of its own.
  active_ = true;
  if (os::failed(r)) end_scene();
  return r;
}

hresult render_to_surface::end_scene() {
  if (!active_) return os::err_invalidcall;
  active_ = false;
  dev_->end_scene();
  if (saved_target_) dev_->set_render_target(0, saved_target_);
  dev_->set_depth_stencil_surface(saved_depth_);
  // Restored after the target and depth surface, in the same order as begin_scene sets them.
  dev_->set_viewport(saved_viewport_);
  gfx::release(saved_target_);
  gfx::release(saved_depth_);
  return os::s_ok;
}

}  // namespace platform::gfx
