// Draw calls: vertex attribute setup from the current format, buffer draws, user-pointer
// draws through streaming buffers, and the programmable path's programs and constants.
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
  return GL_TRIANGLES;
}

// Vertices (or indices) that `count` primitives of a kind use; 0 for an unknown kind.
std::uint32_t vertex_count(primitive p, std::uint32_t count) {
  switch (p) {
    case primitive::point_list:
      return count;
    case primitive::line_list:
      return count * 2;
    case primitive::line_strip:
      return count + 1;
    case primitive::triangle_list:
      return count * 3;
    case primitive::triangle_strip:
    case primitive::triangle_fan:
      return count + 2;
  }
  return 0;
}

// Points the attributes at a buffer. Skipped when format, buffer and offset are unchanged
// (compared by serial: addresses and GL names are reused after a release); the streaming
// buffer of user-pointer draws (serial 0) is pointed at anew every time.
void bind_vertices(device::state& s, GLuint buffer, std::uint32_t buffer_serial,
                   std::uint32_t offset, std::uint32_t stride) {
  const vertex_layout& l = *s.current_layout;
  if (!s.layout_dirty && s.applied_layout == l.serial && s.applied_buffer == buffer_serial &&
      s.applied_offset == offset && s.applied_stride == stride && buffer_serial) {
    return;
  }
  if (s.bound_array != buffer) glBindBuffer(GL_ARRAY_BUFFER, buffer);
  s.bound_array = buffer;
  std::uint32_t enabled = 0;
  for (const vertex_attribute& a : l.attributes) {
    glVertexAttribPointer(
        static_cast<GLuint>(a.location), a.size, a.type, a.normalized, static_cast<GLsizei>(stride),
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset + a.offset)));
    enabled |= 1u << a.location;
  }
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

// Appends data to the streaming buffer bound to `target`, starting it anew when full;
// returns the offset.
std::uint32_t stream_data(GLenum target, std::uint32_t& used, const void* data,
                          std::uint32_t bytes) {
  constexpr std::uint32_t capacity = 4u << 20;
  std::uint32_t offset = (used + 15u) & ~15u;
  if (bytes > capacity) {
    glBufferData(target, bytes, data, GL_STREAM_DRAW);
    used = capacity;  // the next append starts a new buffer
    return 0;
  }
  if (offset + bytes > capacity || used == 0) {
    glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  glBufferSubData(target, offset, bytes, data);
  used = offset + bytes;
  return offset;
}

// The location and declared size of a register array ("c" or "pc"), or -1 when unused.
void register_array(GLuint program, const char* array, int& location, int& count) {
  GLint uniforms = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  const std::size_t n = std::strlen(array);
  for (GLint i = 0; i < uniforms; ++i) {
    char name[64] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    if (type == GL_FLOAT_VEC4 && std::strncmp(name, array, n) == 0 &&
        (name[n] == 0 || name[n] == '[')) {
      location = glGetUniformLocation(program, array);
      count = std::min<int>(size, shader_constant_count);
    }
  }
}

}  // namespace

hresult device::draw_primitive(primitive p, std::uint32_t start_vertex, std::uint32_t count) {
  state& s = *s_;
  vertex_buffer* vb = s.stream.vb;
  const std::uint32_t n = vertex_count(p, count);
  if (!vb || n == 0 || !s.current_layout) return os::err_invalidcall;
  const std::uint32_t stride = s.stream.stride ? s.stream.stride : s.current_layout->stride;
  const std::uint64_t end =
      s.stream.offset + (static_cast<std::uint64_t>(start_vertex) + n) * stride;
  if (stride == 0 || end > vb->size()) return os::err_invalidcall;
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
  vertex_buffer* vb = s.stream.vb;
  index_buffer* ib = s.indices;
  const std::uint32_t n = vertex_count(p, count);
  if (!vb || !ib || n == 0 || !s.current_layout || vertex_count_hint == 0) {
    return os::err_invalidcall;
  }
  const std::uint32_t index_size = ib->fmt_ == format::index32 ? 4 : 2;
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
  const std::uint32_t n = vertex_count(p, count);
  if (!vertices || n == 0 || stride == 0 || !s.current_layout) return os::err_invalidcall;
  if (!apply_state(s)) return os::err_invalidcall;
  glBindBuffer(GL_ARRAY_BUFFER, s.up_vertices);
  s.bound_array = s.up_vertices;
  const std::uint32_t offset = stream_data(GL_ARRAY_BUFFER, s.up_vertex_used, vertices, n * stride);
  bind_vertices(s, s.up_vertices, 0, offset, stride);
  glDrawArrays(gl_mode(p), 0, static_cast<GLsizei>(n));
  return os::s_ok;
}

hresult device::draw_indexed_primitive_up(primitive p, std::uint32_t min_index,
                                          std::uint32_t vertex_count_in, std::uint32_t count,
                                          const void* indices, format index_format,
                                          const void* vertices, std::uint32_t stride) {
  state& s = *s_;
  const std::uint32_t n = vertex_count(p, count);
  if (!vertices || !indices || n == 0 || stride == 0 || vertex_count_in == 0 || !s.current_layout ||
      (index_format != format::index16 && index_format != format::index32)) {
    return os::err_invalidcall;
  }
  const std::uint32_t index_size = index_format == format::index32 ? 4 : 2;
  if (!apply_state(s)) return os::err_invalidcall;
  glBindBuffer(GL_ARRAY_BUFFER, s.up_vertices);
  s.bound_array = s.up_vertices;
  const std::uint32_t voffset =
      stream_data(GL_ARRAY_BUFFER, s.up_vertex_used,
                  static_cast<const std::uint8_t*>(vertices) + std::size_t{min_index} * stride,
                  vertex_count_in * stride);
  bind_vertices(s, s.up_vertices, 0, voffset, stride);
  bind_elements(s, s.up_indices);
  const std::uint32_t ioffset =
      stream_data(GL_ELEMENT_ARRAY_BUFFER, s.up_index_used, indices, n * index_size);
  glDrawElementsBaseVertex(gl_mode(p), static_cast<GLsizei>(n),
                           index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(ioffset)),
                           -static_cast<GLint>(min_index));
  return os::s_ok;
}

// ---- Programmable path -------------------------------------------------------------------

shader_program::~shader_program() {
  if (!gl_) return;
  device::state& s = dev_->internals();
  if (s.bound_program == gl_) s.bound_program = 0;
  glDeleteProgram(gl_);
}

hresult device::create_shader_program(const char* vertex_glsl, const char* fragment_glsl,
                                      shader_program** out, std::string* log) {
  if (!out || !vertex_glsl || !fragment_glsl) return os::err_invalidcall;
  *out = nullptr;
  try {
    std::string messages;
    auto compile = [&](GLenum kind, const char* text) -> GLuint {
      const GLuint sh = glCreateShader(kind);
      glShaderSource(sh, 1, &text, nullptr);
      glCompileShader(sh);
      GLint ok = 0, length = 0;
      glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
      glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &length);
      if (length > 1) {
        std::string text_log(static_cast<std::size_t>(length), '\0');
        glGetShaderInfoLog(sh, length, nullptr, text_log.data());
        messages += text_log.c_str();
      }
      if (!ok) {
        glDeleteShader(sh);
        return 0;
      }
      return sh;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex_glsl);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_glsl);
    GLuint p = 0;
    GLint linked = 0;
    if (vs && fs) {
      p = glCreateProgram();
      glAttachShader(p, vs);
      glAttachShader(p, fs);
      glLinkProgram(p);
      glGetProgramiv(p, GL_LINK_STATUS, &linked);
      GLint length = 0;
      glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
      if (length > 1) {
        std::string text_log(static_cast<std::size_t>(length), '\0');
        glGetProgramInfoLog(p, length, nullptr, text_log.data());
        messages += text_log.c_str();
      }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (log) *log = messages;
    if (!linked) {
      if (p) glDeleteProgram(p);
      return os::e_fail;
    }
    auto* sp = new shader_program(this);
    sp->gl_ = p;
    sp->log_ = messages;
    register_array(p, "c", sp->vertex_constants_, sp->vertex_count_);
    register_array(p, "pc", sp->pixel_constants_, sp->pixel_count_);
    glUseProgram(p);
    s_->bound_program = p;
    for (int i = 0; i < max_samplers; ++i) {
      const std::string name = "s" + std::to_string(i);
      const GLint loc = glGetUniformLocation(p, name.c_str());
      if (loc >= 0) glUniform1i(loc, i);
    }
    *out = sp;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult device::set_shader_program(shader_program* p) {
  state& s = *s_;
  if (p == s.program) return os::s_ok;
  if (p) p->add_ref();
  release(s.program);
  s.program = p;
  if (!p) s.key_dirty = true;
  return os::s_ok;
}

hresult device::set_vertex_shader_constant_f(std::uint32_t reg, const float* v,
                                             std::uint32_t count) {
  if (!v || reg > shader_constant_count || count > shader_constant_count - reg) {
    return os::err_invalidcall;
  }
  std::memcpy(s_->vs_constants.data() + reg * 4, v, count * 16);
  ++s_->vs_serial;
  return os::s_ok;
}

hresult device::set_pixel_shader_constant_f(std::uint32_t reg, const float* v,
                                            std::uint32_t count) {
  if (!v || reg > shader_constant_count || count > shader_constant_count - reg) {
    return os::err_invalidcall;
  }
  std::memcpy(s_->ps_constants.data() + reg * 4, v, count * 16);
  ++s_->ps_serial;
  return os::s_ok;
}

std::size_t device::fixed_function_program_count() const {
  return s_->programs.size();
}

}  // namespace platform::gfx
