// Draw calls: vertex attribute setup from the current format, buffer draws and user-pointer
// draws through streaming rings; every count is checked before any GL call.
#include <algorithm>
#include <cstring>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

GLenum gl_mode(primitive p) {
  switch (p) {
    case primitive::point_list:
      return GL_POINTS;
    case primitive::line_list:
      return GL_LINES;
    case primitive::line_strip:
      return GL_LINE_STRIP;
    case primitive::triangle_list:
      return GL_TRIANGLES;
    case primitive::triangle_strip:
      return GL_TRIANGLE_STRIP;
    case primitive::triangle_fan:
      return GL_TRIANGLE_FAN;
  }
  // No enumerator reaches this return. A value outside the enum makes vertex_count give 0, and the
  // draw methods refuse that before they ask for a mode.
  return GL_TRIANGLES;
}

// Vertices (or indices) that `count` primitives of a kind use, or 0 when the count is 0, 2^31
// or more (a negative count of the caller's), or gives more than a draw call can take.
std::uint32_t vertex_count(primitive p, std::uint32_t count) {
  // The sums below are formed in 64 bits because a count just under 2^31 times 3 would wrap in 32.
  if (count == 0 || count >= 0x80000000u) return 0;
  std::uint64_t n = 0;
  switch (p) {
    case primitive::point_list:
      n = count;
      break;
    case primitive::line_list:
      n = std::uint64_t{count} * 2;
      break;
    case primitive::line_strip:
      n = std::uint64_t{count} + 1;
      break;
    case primitive::triangle_list:
      n = std::uint64_t{count} * 3;
      break;
    case primitive::triangle_strip:
    case primitive::triangle_fan:
      n = std::uint64_t{count} + 2;
      break;
  }
  // The limit is the largest GLsizei, which is signed. 715827882 listed triangles give 2147483646
  // vertices and pass; one triangle more gives 2147483649 and returns 0, which callers treat as an
  // invalid call.
  return n <= 0x7FFFFFFFu ? static_cast<std::uint32_t>(n) : 0;
}

// Whether `n` items of `size` bytes fit 32 bits.
bool fits(std::uint64_t n, std::uint64_t size) {
  // The product is taken in 64 bits. Once this holds, callers can multiply the same two values in
  // 32 bits without wrapping.
  return n * size <= 0xFFFFFFFFu;
}

// Points the attributes at a buffer. Skipped when format, buffer, offset and stride are
// unchanged (compared by serial: addresses and GL names are reused after a release).
void bind_vertices(device::state& s, GLuint buffer, std::uint32_t buffer_serial,
                   std::uint32_t offset, std::uint32_t stride) {
  // The layout is dereferenced unchecked, so each draw method first refuses a null current_layout.
  const vertex_layout& l = *s.current_layout;
  if (!s.layout_dirty && s.applied_layout == l.serial && s.applied_buffer == buffer_serial &&
      s.applied_offset == offset && s.applied_stride == stride) {
    return;
  }
  // glVertexAttribPointer records whatever buffer is bound to GL_ARRAY_BUFFER when it is called,
  // so the bind has to come before the loop. bound_array mirrors the GL binding and saves a
  // repeated bind.
  if (s.bound_array != buffer) glBindBuffer(GL_ARRAY_BUFFER, buffer);
  s.bound_array = buffer;
  std::uint32_t enabled = 0;
  for (const vertex_attribute& a : l.attributes) {
    glVertexAttribPointer(
        static_cast<GLuint>(a.location), a.size, a.type, a.normalized, static_cast<GLsizei>(stride),
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset + a.offset)));
    enabled |= 1u << a.location;
  }
  // Only attributes whose state differs are touched, lowest bit first; change &= change - 1 clears
  // the bit just handled. With 0b0011 enabled before and 0b1001 wanted, change is 0b1010:
  // attribute 1 is disabled and attribute 3 enabled.
  for (std::uint32_t change = enabled ^ s.enabled_attributes; change; change &= change - 1) {
    const int i = __builtin_ctz(change);
    if (enabled & (1u << i))
      glEnableVertexAttribArray(static_cast<GLuint>(i));
    else
      glDisableVertexAttribArray(static_cast<GLuint>(i));
  }
  // Absent colours read as opaque white and black, as the fixed pipeline defines them.
  if (!(enabled & (1u << attribute::diffuse)))
    glVertexAttrib4f(attribute::diffuse, 1.0f, 1.0f, 1.0f, 1.0f);
  if (!(enabled & (1u << attribute::specular)))
    glVertexAttrib4f(attribute::specular, 0.0f, 0.0f, 0.0f, 0.0f);
  // The applied values are what the early return compares against, so they must describe exactly
  // the pointers set above. Code that changes attribute pointers elsewhere has to set
  // layout_dirty.
  s.enabled_attributes = enabled;
  s.applied_layout = l.serial;
  s.applied_buffer = buffer_serial;
  s.applied_offset = offset;
  s.applied_stride = stride;
  s.layout_dirty = false;
}

void bind_elements(device::state& s, GLuint buffer) {
  if (s.bound_elements != buffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  s.bound_elements = buffer;
}

// Appends `bytes` of data to a ring at a multiple of `unit`; returns the offset, or -1 when
// the data is larger than the ring. `target` has the ring's buffer bound.
std::int64_t append(stream_ring& r, GLenum target, const void* data, std::uint32_t bytes,
                    std::uint32_t unit) {
  constexpr std::uint32_t region = stream_ring::capacity / stream_ring::regions;
  if (bytes > stream_ring::capacity - unit) return -1;
  // Rounds up by division because a vertex stride need not be a power of two. With 100 bytes used
  // and a unit of 24 the offset becomes 120, so offset / unit is a whole vertex number, 5.
  std::uint32_t offset = (r.used + unit - 1) / unit * unit;
  // Data is never split across the end of the ring; the tail is left unused and a new lap starts
  // at 0.
  if (offset + bytes > stream_ring::capacity) offset = 0;
  if (!r.mapped) {
    // Without a persistent mapping a new lap orphans the buffer's old storage.
    if (offset == 0) glBufferData(target, stream_ring::capacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, offset, bytes, data);
    r.used = offset + bytes;
    return offset;
  }
  // Regions written since the last fence are fenced when the head leaves them (the draws
  // that read them are issued by then); a region is entered only once the GPU is past it.
  const std::uint32_t first = offset / region, last = (offset + bytes - 1) / region;
  // The head is the region of the last byte written, hence the - 1: a ring filled exactly to the
  // end of region 0 still has its head in region 0.
  const std::uint32_t head = r.used ? (r.used - 1) / region : 0;
  // True when this write goes on in the region the last one ended in. That region is then neither
  // fenced nor waited for, since the new bytes lie after those that earlier draws read. A return
  // to offset 0 never counts as continuing, even when the head is region 0.
  const bool continuing = r.used != 0 && offset != 0 && first == head;
  if (r.used != 0) {
    for (std::uint32_t i = r.unfenced; i < (continuing ? head : head + 1); ++i) {
      if (!r.fences[i]) r.fences[i] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
  }
  // A write can span several regions, and each newly entered one must be free of GPU reads before
  // the memcpy, because a persistent mapping gives no protection against overwriting data still in
  // use. The flush bit makes sure the fence is submitted, or the wait might not end.
  for (std::uint32_t i = first; i <= last; ++i) {
    if (continuing && i == head) continue;
    if (GLsync f = r.fences[i]) {
      glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(f);
      r.fences[i] = nullptr;
    }
  }
  // Regions from here to the new head hold data whose draw has not been issued yet, so their
  // fences are left to the next append.
  r.unfenced = continuing ? head : first;
  std::memcpy(r.mapped + offset, data, bytes);
  r.used = offset + bytes;
  return offset;
}

}  // namespace

// Binds directly, without the bound_array and bound_elements caches, and leaves the target at 0.
// It must therefore run while those caches do not name another buffer for this target, or a later
// bind would be skipped wrongly.
void init_stream_ring(device::state& s, stream_ring& r, GLenum target) {
  glGenBuffers(1, &r.buffer);
  r.serial = s.next_serial++;
  glBindBuffer(target, r.buffer);
  // Immutable storage can stay mapped while draws read from it, and the coherent flag makes writes
  // visible to later draws without an explicit flush. Where it is unavailable, mapped stays null,
  // and append takes that as the sign to upload through glBufferSubData.
  if (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage")) {
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBufferStorage(target, stream_ring::capacity, nullptr, flags);
    r.mapped =
        static_cast<std::uint8_t*>(glMapBufferRange(target, 0, stream_ring::capacity, flags));
  }
  if (!r.mapped) glBufferData(target, stream_ring::capacity, nullptr, GL_STREAM_DRAW);
  glBindBuffer(target, 0);
}

void release_stream_ring(stream_ring& r) {
  // Fences go first, since resetting the ring at the end drops their handles. Deleting the buffer
  // also ends its mapping, so the mapped pointer is dead from then on.
  for (GLsync& f : r.fences) {
    if (f) glDeleteSync(f);
    f = nullptr;
  }
  glDeleteBuffers(1, &r.buffer);
  r = {};
}

hresult device::draw_primitive(primitive p, std::uint32_t start_vertex, std::uint32_t count) {
  state& s = *s_;
  if (!s.on_main_thread()) return os::err_invalidcall;
  vertex_buffer* vb = s.stream.vb;
  const std::uint32_t n = vertex_count(p, count);
  if (!vb || n == 0 || !s.current_layout) return os::err_invalidcall;
  // A stream stride of 0 means the stride of the current layout; if that is 0 too, the draw is
  // refused.
  const std::uint32_t stride = s.stream.stride ? s.stream.stride : s.current_layout->stride;
  // The end is the byte after the last vertex, counting a whole stride for it. Offset 0, start
  // vertex 10, two listed triangles and a stride of 24 give (10 + 6) * 24 = 384, which the buffer
  // must hold.
  const std::uint64_t end =
      s.stream.offset + (static_cast<std::uint64_t>(start_vertex) + n) * stride;
  if (stride == 0 || end > vb->size() || start_vertex > 0x7FFFFFFFu) return os::err_invalidcall;
  wait_fence(vb->fence_);
  if (!apply_state(s)) return os::err_invalidcall;
  bind_vertices(s, vb->gl_, vb->serial_, s.stream.offset, stride);
  glDrawArrays(gl_mode(p), static_cast<GLint>(start_vertex), static_cast<GLsizei>(n));
  return os::s_ok;
}

hresult device::draw_indexed_primitive(primitive p, int base_vertex, std::uint32_t,
                                       std::uint32_t vertex_count_hint, std::uint32_t start_index,
                                       std::uint32_t count) {
  state& s = *s_;
  if (!s.on_main_thread()) return os::err_invalidcall;
  vertex_buffer* vb = s.stream.vb;
  index_buffer* ib = s.indices;
  const std::uint32_t n = vertex_count(p, count);
  if (!vb || !ib || n == 0 || !s.current_layout || vertex_count_hint == 0) {
    return os::err_invalidcall;
  }
  const std::uint32_t index_size = ib->fmt_ == format::index32 ? 4 : 2;
  // Start index 6 and three 16-bit indices need (6 + 3) * 2 = 18 bytes. The draw then takes the
  // start as a byte offset into the bound element buffer, here 12, passed in the form of a
  // pointer.
  if ((static_cast<std::uint64_t>(start_index) + n) * index_size > ib->size()) {
    return os::err_invalidcall;
  }
  const std::uint32_t stride = s.stream.stride ? s.stream.stride : s.current_layout->stride;
  if (stride == 0) return os::err_invalidcall;
  wait_fence(vb->fence_);
  wait_fence(ib->fence_);
  if (!apply_state(s)) return os::err_invalidcall;
  bind_vertices(s, vb->gl_, vb->serial_, s.stream.offset, stride);
  bind_elements(s, ib->gl_);
  const GLenum type = index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  const void* at =
      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start_index) * index_size);
  if (base_vertex == 0) {
    glDrawElements(gl_mode(p), static_cast<GLsizei>(n), type, at);
  } else {
    glDrawElementsBaseVertex(gl_mode(p), static_cast<GLsizei>(n), type, const_cast<void*>(at),
                             base_vertex);
  }
  return os::s_ok;
}

hresult device::draw_primitive_up(primitive p, std::uint32_t count, const void* vertices,
                                  std::uint32_t stride) {
  state& s = *s_;
  if (!s.on_main_thread()) return os::err_invalidcall;
  const std::uint32_t n = vertex_count(p, count);
  if (!vertices || n == 0 || stride == 0 || !s.current_layout || !fits(n, stride)) {
    return os::err_invalidcall;
  }
  if (!apply_state(s)) return os::err_invalidcall;
  stream_ring& ring = s.up_vertices;
  // append writes through the target, so the ring must be bound before it. This comes after
  // apply_state so that nothing there can change the binding in between.
  if (s.bound_array != ring.buffer) glBindBuffer(GL_ARRAY_BUFFER, ring.buffer);
  s.bound_array = ring.buffer;
  const std::int64_t offset = append(ring, GL_ARRAY_BUFFER, vertices, n * stride, stride);
  if (offset < 0) return os::err_invalidcall;
  // The attributes stay pointed at the ring's start: the draw begins at its first vertex.
  bind_vertices(s, ring.buffer, ring.serial, 0, stride);
  // The division is exact because append aligned the offset to the stride. As the attribute offset
  // stays 0, successive draws with one layout and stride skip the pointer setup and differ only in
  // this first vertex.
  glDrawArrays(gl_mode(p), static_cast<GLint>(offset / stride), static_cast<GLsizei>(n));
  return os::s_ok;
}

hresult device::draw_indexed_primitive_up(primitive p, std::uint32_t min_index,
                                          std::uint32_t vertex_count_in, std::uint32_t count,
                                          const void* indices, format index_format,
                                          const void* vertices, std::uint32_t stride) {
  state& s = *s_;
  if (!s.on_main_thread()) return os::err_invalidcall;
  const std::uint32_t n = vertex_count(p, count);
  if (!vertices || !indices || n == 0 || stride == 0 || vertex_count_in == 0 || !s.current_layout ||
      (index_format != format::index16 && index_format != format::index32)) {
    return os::err_invalidcall;
  }
  const std::uint32_t index_size = index_format == format::index32 ? 4 : 2;
  // The first check limits the bytes copied and the second the index bytes. The third covers the
  // end of the range in the caller's array; with the first passed, its 64-bit product cannot wrap.
  if (!fits(vertex_count_in, stride) || !fits(n, index_size) ||
      !fits(std::uint64_t{min_index} + vertex_count_in, stride)) {
    return os::err_invalidcall;
  }
  if (!apply_state(s)) return os::err_invalidcall;
  stream_ring& ring = s.up_vertices;
  if (s.bound_array != ring.buffer) glBindBuffer(GL_ARRAY_BUFFER, ring.buffer);
  s.bound_array = ring.buffer;
  // Only the vertices from min_index on are copied, so the caller's indices no longer match
  // positions in the ring; the base vertex of the draw corrects for that.
  const std::int64_t voffset =
      append(ring, GL_ARRAY_BUFFER,
             static_cast<const std::uint8_t*>(vertices) + std::size_t{min_index} * stride,
             vertex_count_in * stride, stride);
  if (voffset < 0) return os::err_invalidcall;
  bind_vertices(s, ring.buffer, ring.serial, 0, stride);
  // Binds the index ring before append, which uploads through the element target.
  bind_elements(s, s.up_indices.buffer);
  const std::int64_t ioffset =
      append(s.up_indices, GL_ELEMENT_ARRAY_BUFFER, indices, n * index_size, index_size);
  if (ioffset < 0) return os::err_invalidcall;
  // The base vertex moves the caller's numbering onto the ring. With voffset 120, stride 24 and
  // min_index 10 it is 5 - 10 = -5, so index 10 reads ring vertex 5, the first one copied, and
  // index 12 reads vertex 7.
  glDrawElementsBaseVertex(gl_mode(p), static_cast<GLsizei>(n),
                           index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(ioffset)),
                           static_cast<GLint>(voffset / stride) - static_cast<GLint>(min_index));
  return os::s_ok;
}

}  // namespace platform::gfx
