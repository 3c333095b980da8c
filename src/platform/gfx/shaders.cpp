// The programmable path's resources and bindings: vertex and pixel shaders (compiled with
// their main renamed, so the device's epilogues can wrap them), pairs, the stage setters and
// the constant registers. Loader threads may make shaders and pairs: they are fenced like
// textures and never touch the main context's bindings.
#include <cstring>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

// The text with its main renamed to the stage's, just after the #version line (which must
// come first).
std::string renamed_main(const char* glsl) {
  std::string text = glsl;
  std::size_t at = 0;
  // Without a version line `at` stays 0 and the define goes first. For "#version 330\nvoid
  // main(){}" the newline is at index 12, so the define goes in at 13, ahead of the code.
  if (const std::size_t version = text.find("#version"); version != std::string::npos) {
    at = text.find('\n', version);
    // A version line that ends the text has no newline, so one is added; otherwise the define
    // would run on into the directive.
    if (at == std::string::npos) {
      text += '\n';
      at = text.size();
    } else {
      ++at;
    }
  }
  // The macro renames the entry point as a whole token when GLSL is preprocessed, which leaves the
  // name main free for an epilogue that calls the renamed function.
  text.insert(at, "#define main " + std::string(stage_main) + "\n");
  return text;
}

void add_live(device::state& s, const resource* r) {
  std::lock_guard<std::mutex> lock(s.shader_mutex);
  s.live_shaders.insert(r);
}

void remove_live(device::state& s, const resource* r) {
  std::lock_guard<std::mutex> lock(s.shader_mutex);
  s.live_shaders.erase(r);
}

// Whether a shader or pair is one of this device's and not yet destroyed.
bool is_live(device::state& s, const resource* r) {
  // The pointer is only looked up, not dereferenced, so one whose resource is already destroyed
  // can be tested.
  std::lock_guard<std::mutex> lock(s.shader_mutex);
  return s.live_shaders.count(r) != 0;
}

// On failure `gl_` and `serial_` stay 0 and the stage is not registered as live; the destructor
// relies on those zeros to skip its cleanup.
hresult compile_stage(device::state& s, shader_stage& stage, GLenum kind, const char* glsl,
                      std::string* log) {
  std::string messages;
  stage.gl_ = compile_shader(kind, renamed_main(glsl).c_str(), &messages);
  // Copied before the failure test so the caller also gets the messages of a failed compile, and
  // before the move below empties them.
  if (log) *log = messages;
  if (!stage.gl_) return os::e_fail;
  stage.log_ = std::move(messages);
  stage.serial_ = s.next_serial++;
  add_live(s, &stage);
  place_fence(s, stage.fence_);
  return os::s_ok;
}

// Takes over the reference a new stage starts with. Success hands it to the caller through `out`;
// failure releases it, which destroys the stage and leaves `out` at the null set by the caller.
template <class stage_type>
hresult finish_stage(device::state& s, stage_type* stage, GLenum kind, const char* glsl,
                     stage_type** out, std::string* log) {
  const hresult r = compile_stage(s, *stage, kind, glsl, log);
  if (os::failed(r)) {
    stage->release();
    return r;
  }
  *out = stage;
  return os::s_ok;
}

// The new value gains its reference before the old one loses its own, so rebinding the object
// already in the slot (1 to 2, back to 1) can't destroy it. A null value just empties the slot.
template <class binding>
void rebind(binding*& slot, binding* value) {
  if (value) value->add_ref();
  release(slot);
  slot = value;
}

}  // namespace

// ---- Stages ------------------------------------------------------------------------------

shader_stage::~shader_stage() {
  device::state& s = dev_->internals();
  remove_live(s, this);
  // A zero serial means the compile never succeeded, so no linked program can refer to this stage.
  if (serial_) {
    if (s.on_main_thread()) {
      forget_stage(s, serial_);
    } else {
      // Off the main thread the serial is only queued under the mutex, leaving the linked-program
      // cache alone.
      std::lock_guard<std::mutex> lock(s.shader_mutex);
      s.retired_stages.push_back(serial_);
    }
  }
  if (gl_) glDeleteShader(gl_);
  if (void* f = fence_.exchange(nullptr)) glDeleteSync(static_cast<GLsync>(f));
}

hresult device::create_vertex_shader(const char* glsl, vertex_shader** out, std::string* log) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  if (!glsl) return os::err_invalidcall;
  try {
    return finish_stage(*s_, new vertex_shader(this), GL_VERTEX_SHADER, glsl, out, log);
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult device::create_pixel_shader(const char* glsl, pixel_shader** out, std::string* log) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  if (!glsl) return os::err_invalidcall;
  try {
    return finish_stage(*s_, new pixel_shader(this), GL_FRAGMENT_SHADER, glsl, out, log);
  } catch (...) {
    return os::e_outofmemory;
  }
}

namespace {

// Binds one stage in place of a pair.
template <class stage_type>
hresult set_stage(device::state& s, stage_type*& slot, stage_type* stage) {
  // Null skips the live check because it means unbinding the stage.
  if (stage && !is_live(s, stage)) return os::err_invalidcall;
  // Setting the same stage is a no-op only while no pair is bound; otherwise the pair must still
  // be released for the stages to take effect.
  if (stage == slot && !s.program) return os::s_ok;
  rebind(slot, stage);
  release(s.program);
  s.key_dirty = true;
  return os::s_ok;
}

}  // namespace

hresult device::set_vertex_shader(vertex_shader* v) {
  return set_stage(*s_, s_->vshader, v);
}

hresult device::set_pixel_shader(pixel_shader* p) {
  return set_stage(*s_, s_->pshader, p);
}

// ---- Pairs -------------------------------------------------------------------------------

shader_program::shader_program(device* d) : resource(d), linked_(new linked_program()) {}

shader_program::~shader_program() {
  device::state& s = dev_->internals();
  remove_live(s, this);
  if (linked_->gl) {
    // GL may give a deleted program's name to a new one, so a remembered binding left here could
    // be mistaken for that new program.
    if (s.on_main_thread() && s.bound_program == linked_->gl) s.bound_program = 0;
    glDeleteProgram(linked_->gl);
  }
  if (void* f = fence_.exchange(nullptr)) glDeleteSync(static_cast<GLsync>(f));
}

hresult device::create_shader_program(const char* vertex_glsl, const char* fragment_glsl,
                                      shader_program** out, std::string* log) {
  if (!out) return os::err_invalidcall;
  *out = nullptr;
  if (!vertex_glsl || !fragment_glsl) return os::err_invalidcall;
  state& s = *s_;
  try {
    std::string messages;
    // The vertex stage's main is wrapped by the epilogue that writes the clip distances.
    const GLuint vs =
        compile_shader(GL_VERTEX_SHADER, renamed_main(vertex_glsl).c_str(), &messages);
    // The fragment source keeps its own main, since only the vertex stage is wrapped.
    const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fragment_glsl, &messages);
    GLuint p = 0;
    // Linking needs both stages compiled. The epilogue is shared by all pairs, so it is not
    // deleted with the two shaders below.
    if (vs && fs) p = link_shaders({vs, s.pair_epilogue, fs}, &messages);
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (log) *log = messages;
    if (!p) return os::e_fail;
    auto* sp = new shader_program(this);
    sp->linked_->gl = p;
    sp->log_ = std::move(messages);
    describe_program(*sp->linked_);
    // Describing used the program; on a loader context that binding is the loader's own.
    if (s.on_main_thread()) s.bound_program = p;
    add_live(s, sp);
    place_fence(s, sp->fence_);
    *out = sp;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult device::set_shader_program(shader_program* p) {
  state& s = *s_;
  if (p && !is_live(s, p)) return os::err_invalidcall;
  // A bound stage rules out the shortcut: even a null pair then goes on to clear both stage slots.
  if (p == s.program && !s.vshader && !s.pshader) return os::s_ok;
  rebind(s.program, p);
  release(s.vshader);
  release(s.pshader);
  s.key_dirty = true;
  return os::s_ok;
}

// ---- Constant registers ------------------------------------------------------------------

hresult device::set_vertex_shader_constant_f(std::uint32_t reg, const float* v,
                                             std::uint32_t count) {
  // Testing `reg` first keeps the subtraction from wrapping, and avoiding `reg + count` keeps a
  // huge count from overflowing past the check. Two registers before the end, a count of 2 passes
  // and 3 fails.
  if (!v || reg > shader_constant_count || count > shader_constant_count - reg) {
    return os::err_invalidcall;
  }
  // A register is four floats, 16 bytes: `reg` 3 with `count` 2 copies 32 bytes to element 12
  // onwards.
  std::memcpy(s_->vs_constants.data() + reg * 4, v, count * 16);
  s_->bump(g_vs_constants);
  return os::s_ok;
}

hresult device::set_pixel_shader_constant_f(std::uint32_t reg, const float* v,
                                            std::uint32_t count) {
  if (!v || reg > shader_constant_count || count > shader_constant_count - reg) {
    return os::err_invalidcall;
  }
  // Pixel constants have their own array, so the same register number in the two stages holds
  // separate values.
  std::memcpy(s_->ps_constants.data() + reg * 4, v, count * 16);
  s_->bump(g_ps_constants);
  return os::s_ok;
}

}  // namespace platform::gfx
