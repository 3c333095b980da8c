// Device creation over SDL's GL context, adapters and modes, caps from GL limits, the back
// buffer (a framebuffer object shown by a flipping blit, so the top-left origin holds
// everywhere), clear, present to any of the program's windows, reset and render targets.
#include <epoxy/glx.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/device_local.h"
#include "platform/os/displays.h"
#include "platform/os/window_local.h"

namespace platform::gfx {

namespace {

// The GL library is loaded once per process; the driver is chosen then.
bool gl_library_loaded = false;
// Set by the first successful load_gl and copied into every device as its type, so a later request
// for another driver still reports the one in use.
device_type loaded_driver = device_type::hardware;

// Every GL window and context asks for the same pixel format: windows whose formats differ
// cannot share the one context. Depth lives in our own framebuffers.
void set_gl_attributes(bool share) {
  // SDL keeps these attributes globally and reads them when a window or context is made, so they
  // must be set before each creation, not after.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // SDL shares with whichever context is current when the new one is created, so with share on the
  // caller must first make the device's context current.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
}

// Windows are made without GL so the driver can be chosen first; this replaces the SDL
// window of one with a GL window of the same title, place, size and visibility.
bool ensure_gl_window(os::window* w) {
  if (!w || !w->sdl) return false;
  const std::uint32_t flags = SDL_GetWindowFlags(w->sdl);
  // A window that already has GL keeps its SDL window, so calling this again for the same window
  // changes nothing.
  if (flags & SDL_WINDOW_OPENGL) return true;
  int x = 0, y = 0, cw = 0, ch = 0;
  SDL_GetWindowPosition(w->sdl, &x, &y);
  SDL_GetWindowSize(w->sdl, &cw, &ch);
  const std::string title = SDL_GetWindowTitle(w->sdl);
  const std::uint32_t keep = flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE |
                                      SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED);
  // SDL shows a new window unless it is told to hide it, so a hidden window must ask for that
  // explicitly or it would appear here.
  const std::uint32_t shown = (flags & SDL_WINDOW_SHOWN) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  set_gl_attributes(false);
  SDL_Window* gl = SDL_CreateWindow(title.c_str(), x, y, cw, ch, keep | shown | SDL_WINDOW_OPENGL);
  if (!gl) return false;
  // The old window goes only once the new one exists, so a failure leaves w usable. The os::window
  // object itself survives, but an SDL_Window pointer taken from it earlier is no longer valid.
  SDL_DestroyWindow(w->sdl);
  w->sdl = gl;
  return true;
}

// Counts the processors this process may run on, from its affinity mask, not those installed. A
// failed query counts as one, which keeps load_gl from turning Mesa's extra thread on.
int available_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The environment must be complete before SDL loads the library. After one success the call
// returns true whatever type is asked for, and loaded_driver tells which driver that was.
bool load_gl(device_type type) {
  if (gl_library_loaded) return true;
  if (type == device_type::software) {
    // Mesa reads these when its first context is made: llvmpipe instead of the hardware.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The last argument 1 replaces a value the user has set, unlike the thread setting below,
    // which passes 0.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  }
  // With cores to spare, Mesa's drivers run the GL commands on a thread of their own and the
  // main thread only queues its draws: the software renderer shades vertices in the call that
  // draws. On fewer cores that thread competes with the renderer's own rasterising threads and
  // the frame is slower. A user's own value of the variable holds.
  if (available_cpus() >= 4) setenv("mesa_glthread", "true", 0);
  if (SDL_GL_LoadLibrary(nullptr) != 0) return false;
  gl_library_loaded = true;
  loaded_driver = type;
  return true;
}

// Tries one vendor extension after the other, each only if the driver lists it, and turns
// kilobytes into megabytes: 8388608 KB gives 8192. With no usable answer it returns the fallback
// and sets reported to false.
int texture_memory_mb(bool& reported) {
  reported = true;
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9047, &kb);  // dedicated video memory, KB
    if (kb > 0) return kb / 1024;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    // The query writes four integers, so the array needs all four places although only the first
    // is used.
    GLint kb[4] = {};
    glGetIntegerv(0x87FC, kb);  // free texture memory, KB
    if (kb[0] > 0) return kb[0] / 1024;
  }
  reported = false;
  return texture_memory_fallback_mb;
}

// GLX_MESA_query_renderer gives the video memory of a GLX context.
bool glx_video_memory(int& mb) {
  // Needs a current GLX context. mb is written only when the result is true, so the caller's value
  // survives a failure.
  Display* dpy = glXGetCurrentDisplay();
  if (!dpy) return false;
  if (!epoxy_has_glx_extension(dpy, DefaultScreen(dpy), "GLX_MESA_query_renderer")) return false;
  unsigned int v = 0;
  // An answer of zero counts as no answer, which sends read_caps on to the vendor extensions.
  if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &v) || v == 0) {
    return false;
  }
  mb = static_cast<int>(v);
  return true;
}

bool glx_current() {
  // Asking GLX only makes sense when the window system is X11 (not the offscreen driver).
  const char* driver = SDL_GetCurrentVideoDriver();
  // The driver name is tested first, so GLX is not called at all under another window system.
  return driver && std::strcmp(driver, "x11") == 0 && glXGetCurrentContext() != nullptr;
}

// Needs the device's context to be current. Some limits come from GL and others from the constants
// of this renderer, and reset later checks its parameters against the result.
void read_caps(caps& c) {
  auto get = [](GLenum e) {
    // Starting from zero means a query that GL rejects yields 0 and not an undefined value.
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
  };
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString may return null, which must not be assigned to a string.
  c.adapter = renderer ? renderer : "OpenGL";
  c.max_texture_width = c.max_texture_height = get(GL_MAX_TEXTURE_SIZE);
  c.max_volume_extent = get(GL_MAX_3D_TEXTURE_SIZE);
  // The smaller number wins: the driver may offer more units than the max_samplers slots the
  // device has sampler objects for. The clip planes below follow the same rule.
  c.max_simultaneous_textures = std::min<int>(max_samplers, get(GL_MAX_TEXTURE_IMAGE_UNITS));
  c.max_texture_blend_stages = max_texture_stages;
  c.max_user_clip_planes = std::min<int>(max_clip_planes, get(GL_MAX_CLIP_DISTANCES));
  c.max_active_lights = max_lights;
  c.max_vertex_blend_matrices = max_blend_matrices;
  c.vertex_shader_major = c.pixel_shader_major = 3;
  c.vertex_shader_minor = c.pixel_shader_minor = 0;
  c.max_vertex_index = 0xFFFFFFFFu;
  // GL returns the smallest and largest size, and the largest is kept. If the query fails, the
  // preset 1.0 stands.
  GLfloat range[2] = {1.0f, 1.0f};
  glGetFloatv(GL_POINT_SIZE_RANGE, range);
  c.max_point_size = range[1];
  c.max_anisotropy = 1;
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    GLfloat a = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
    c.max_anisotropy = static_cast<int>(a);
  }
  int mb = 0;
  // GLX is asked first, and the vendor extensions only if it gives nothing. In that case
  // texture_memory_mb also decides whether the figure counts as reported.
  if (glx_current() && glx_video_memory(mb)) {
    c.texture_memory_mb = mb;
    c.texture_memory_reported = true;
  } else {
    c.texture_memory_mb = texture_memory_mb(c.texture_memory_reported);
  }
  c.table_fog = c.vertex_fog = true;
  c.bump_env_map = false;
  c.volume_textures = c.cube_textures = true;
  c.dxt_compression = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  c.max_multisample = get(GL_MAX_SAMPLES);
}

// Full screen takes the display mode of the back buffer; windowed leaves full screen.
bool apply_screen_mode(os::window* w, const present_parameters& p) {
  // A window that is already in the wanted state is not switched again, since each switch can make
  // the display flicker.
  const bool full = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
  if (p.windowed) return !full || SDL_SetWindowFullscreen(w->sdl, 0) == 0;
  SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, static_cast<int>(p.back_buffer_width),
                       static_cast<int>(p.back_buffer_height),
                       static_cast<int>(p.fullscreen_refresh_rate), nullptr};
  // The mode is set before entering full screen, and also when the window is full screen already,
  // so a reset to another resolution takes effect without leaving it.
  if (SDL_SetWindowDisplayMode(w->sdl, &mode) != 0) return false;
  return full || SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

void set_swap_interval(const present_parameters& p) {
  // Every interval except the immediate one waits for a single vertical blank.
  SDL_GL_SetSwapInterval(p.presentation_interval == present_interval_immediate ? 0 : 1);
}

}  // namespace

// ---- Adapters and modes ------------------------------------------------------------------
// The displays of the window system, as platform/os lists them for the start-up dialog too.

namespace {

// The format is cast by its number, so both format types must number their formats alike.
// display_modes relies on the same thing in the other direction.
display_mode from_os(const os::display_mode& m) {
  return {static_cast<std::uint32_t>(m.width), static_cast<std::uint32_t>(m.height),
          static_cast<std::uint32_t>(m.refresh_rate), static_cast<format>(m.format)};
}

}  // namespace

std::uint32_t adapter_count() {
  return static_cast<std::uint32_t>(os::adapter_count());
}

std::string adapter_description(std::uint32_t adapter) {
  // The index is compared while still unsigned, so a value such as 0xFFFFFFFF gives an empty name
  // and is never cast to a negative index.
  return adapter < adapter_count() ? os::adapter_name(static_cast<int>(adapter)) : "";
}

bool desktop_mode(std::uint32_t adapter, display_mode& out) {
  os::display_mode m;
  // out is left untouched when the adapter is out of range or its mode cannot be read.
  if (adapter >= adapter_count() || !os::desktop_mode(static_cast<int>(adapter), m)) return false;
  out = from_os(m);
  return true;
}

std::vector<display_mode> display_modes(std::uint32_t adapter, format fmt) {
  std::vector<display_mode> modes;
  if (adapter >= adapter_count()) return modes;
  for (const os::display_mode& m :
       os::display_modes(static_cast<int>(adapter), static_cast<std::uint32_t>(fmt))) {
    modes.push_back(from_os(m));
  }
  return modes;
}

// A usage of zero asks only whether the format is in the table. As a depth buffer the format must
// have depth; as a render target it must have none and must be neither compressed nor v8u8.
hresult check_device_format(std::uint32_t usage, format fmt) {
  const gl_format* g = find_format(fmt);
  if (!g) return os::err_notavailable;
  if ((usage & usage_depth_stencil) && !g->depth) return os::err_notavailable;
  if ((usage & usage_render_target) && (g->depth || g->compressed || fmt == format::v8u8)) {
    return os::err_notavailable;
  }
  return os::s_ok;
}

// GL 3.3 guarantees four samples for colour and depth formats.
bool check_multisample(std::uint32_t samples) {
  // Counts of 0 and 1, meaning no multisampling, pass too. reset does not use this fixed limit but
  // compares with the driver's own maximum.
  return samples <= 4;
}

bool driver_selectable() {
  // Once the library is loaded a choice of driver has no effect, because load_gl returns before it
  // reads the type.
  return !gl_library_loaded;
}

// ---- Resources' reference counts ---------------------------------------------------------

std::uint32_t resource::add_ref() {
  return ++refs_;
}

std::uint32_t resource::release() {
  // The count is kept in a local because the member is gone after the delete. The object must not
  // be touched by a caller that gets zero back.
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---- Device ------------------------------------------------------------------------------

float device::state::rs_float(rs st) const {
  // Render states are stored as 32-bit integers, and float states as the bits of the float: a
  // stored 0x3F800000 reads as 1.0. A copy of the bytes reinterprets them without converting the
  // number.
  float f = 0.0f;
  std::memcpy(&f, &render_states[static_cast<std::uint32_t>(st)], 4);
  return f;
}

device::device() : s_(std::make_unique<state>()) {}

namespace {

// Gives a surface's own texture storage of a size: the back buffer and auto depth buffer
// are re-specified in place by a reset, so framebuffers that use them stay valid.
void allocate_surface_storage(surface_desc& d, std::uint32_t gl_texture, std::uint32_t gl_rb) {
  // The format must already have been checked against the table, as reset does, since the entry is
  // used directly.
  const gl_format* g = find_format(d.fmt);
  const GLsizei w = static_cast<GLsizei>(d.width), h = static_cast<GLsizei>(d.height);
  // A surface has either a renderbuffer, when it is multisampled, or a texture. The renderbuffer
  // name decides which of the two is sized here.
  if (gl_rb) {
    glBindRenderbuffer(GL_RENDERBUFFER, gl_rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(d.multisample),
                                     g->internal, w, h);
  } else {
    // Binding on the upload unit leaves the textures bound on the other units as they are.
    glActiveTexture(upload_unit);
    glBindTexture(GL_TEXTURE_2D, gl_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(g->internal), w, h, 0, g->layout, g->type,
                 nullptr);
    // There is one level only. With GL's defaults, which expect a mipmap chain, the texture would
    // be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, g->swizzle);
  }
}

}  // namespace

// Builds the device step by step and hands it to out only at the end. On an early return after the
// device object exists, its destructor frees what was made so far. The adapter index is not used.
hresult device::create(std::uint32_t, device_type type, os::window* focus,
                       present_parameters& params, std::unique_ptr<device>& out, log_sink log) {
  try {
    // An earlier device in out is destroyed first, so out is empty after any failure.
    out.reset();
    os::window* w = params.device_window ? params.device_window : focus;
    if (!w || !os::is_window(w)) return os::err_invalidcall;
    // Refused before load_gl runs, so the driver can still be chosen afterwards.
    if (type == device_type::reference) return os::err_notavailable;
    // The library must load first: SDL loads it by itself when it makes a GL window, and then the
    // driver variables would come too late.
    if (!load_gl(type) || !ensure_gl_window(w)) return os::err_notavailable;
    set_gl_attributes(false);
    SDL_GLContext ctx = SDL_GL_CreateContext(w->sdl);
    if (!ctx) return os::err_notavailable;
    // The version can be read only with a context current. epoxy counts it as ten times the major
    // number plus the minor, so 33 is GL 3.3.
    if (SDL_GL_MakeCurrent(w->sdl, ctx) != 0 || epoxy_gl_version() < 33) {
      SDL_GL_DeleteContext(ctx);
      return os::err_notavailable;
    }
    std::unique_ptr<device> d(new device());
    state& s = *d->s_;
    s.self = d.get();
    s.window = w;
    s.context = ctx;
    s.type = loaded_driver;
    // The creating thread becomes the main thread, against which finish, clear and place_fence
    // check their caller.
    s.main_thread = std::this_thread::get_id();
    s.log = std::move(log);
    read_caps(s.device_caps);
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
      // Puts the origin at the upper left and clip depth in the range 0 to 1, where GL's default
      // is lower left and -1 to 1. Without this call pictures would be upside down and depth
      // wrong, so a driver lacking it is refused.
      glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    } else {
      SDL_GL_DeleteContext(ctx);
      // The context is already deleted, and the null makes the destructor return before it issues
      // any GL call.
      d->s_->context = nullptr;
      return os::err_notavailable;
    }
    glGenVertexArrays(1, &s.vao);
    // A core profile cannot draw without a vertex array object. It must be bound before the index
    // ring is set up, because the element buffer binding is part of it.
    glBindVertexArray(s.vao);
    glGenSamplers(max_samplers, s.sampler_objects);
    // Sampler object i stays on unit i, so filter and wrap settings belong to the slot and not to
    // the texture bound there.
    for (int i = 0; i < max_samplers; ++i)
      glBindSampler(static_cast<GLuint>(i), s.sampler_objects[i]);
    init_stream_ring(s, s.up_vertices, GL_ARRAY_BUFFER);
    init_stream_ring(s, s.up_indices, GL_ELEMENT_ARRAY_BUFFER);
    if (!init_programs(s)) return os::err_notavailable;
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Sprite coordinates start at the top-left once the origin flip is applied.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Rows are packed without padding. At GL's default alignment of 4, a row of three 16-bit
    // texels, 6 bytes long, would be read as 8 and the following rows would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    init_states(s);
    // reset makes the buffers and sets the screen mode, so creation and later resets share one
    // path. It also writes the defaults it chose back into the caller's params.
    const hresult r = d->reset(params);
    if (os::failed(r)) return r;
    out = std::move(d);
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

device::~device() {
  state& s = *s_;
  if (!s.context) return;
  // GL deletes names in the current context, so the device's own must be current before anything
  // below is freed.
  SDL_GL_MakeCurrent(s.window->sdl, s.context);
  // The back buffer is often the render target too. Each of the two members holds its own
  // reference, so both are released.
  release(s.render_target);
  release(s.depth_stencil);
  release(s.back_buffer);
  release(s.auto_depth);
  for (base_texture*& t : s.textures) release(t);
  release(s.stream.vb);
  release(s.indices);
  release(s.declaration);
  release(s.program);
  release(s.vshader);
  release(s.pshader);
  release_own_depths(s);
  for (auto& [k, fbo] : s.framebuffers) glDeleteFramebuffers(1, &fbo);
  release_programs(s);
  // The resolve names are zero if no multisampled buffer was ever made, and GL ignores zero in
  // these calls.
  glDeleteFramebuffers(1, &s.resolve_fbo);
  glDeleteTextures(1, &s.resolve_texture);
  glDeleteSamplers(max_samplers, s.sampler_objects);
  release_stream_ring(s.up_vertices);
  release_stream_ring(s.up_indices);
  glDeleteVertexArrays(1, &s.vao);
  SDL_GL_MakeCurrent(s.window->sdl, nullptr);
  SDL_GL_DeleteContext(s.context);
}

const caps& device::get_caps() const {
  return s_->device_caps;
}
device_type device::type() const {
  return s_->type;
}
const present_parameters& device::parameters() const {
  return s_->params;
}

hresult device::test_cooperative_level() {
  state& s = *s_;
  if (!os::is_window(s.window)) return os::err_devicelost;
  if (!s.params.windowed) {
    // A full-screen device is lost while its window is minimised, and then needs a reset.
    if (SDL_GetWindowFlags(s.window->sdl) & SDL_WINDOW_MINIMIZED) {
      // The flag outlasts the minimising: once the window is restored the answer becomes
      // err_devicenotreset, and only reset clears it.
      s.lost = true;
      return os::err_devicelost;
    }
    return s.lost ? os::err_devicenotreset : os::s_ok;
  }
  const os::rect c = os::client_rect(s.window);
  const bool same = static_cast<std::uint32_t>(c.right) == s.params.back_buffer_width &&
                    static_cast<std::uint32_t>(c.bottom) == s.params.back_buffer_height;
  // A windowed device asks for a reset when the client area and back buffer differ: an 800 by 600
  // buffer in a 1024 by 768 window returns err_devicenotreset. An empty client area, as of a
  // minimised window, counts as fine because no buffer could match it.
  return same || c.right <= 0 || c.bottom <= 0 ? os::s_ok : os::err_devicenotreset;
}

// The window, back buffer format, sample count and size are checked before the context or the
// screen mode is touched, so a refusal on those grounds leaves the device as it was.
hresult device::reset(present_parameters& params) {
  state& s = *s_;
  try {
    if (s.in_scene) return os::err_invalidcall;
    if (!params.device_window) params.device_window = s.window;
    // The device is tied to the window it was created with. present can show the picture
    // elsewhere, but a reset cannot move the device.
    if (params.device_window != s.window) return os::err_invalidcall;
    // If either side is zero, both are taken from the client area: 0 by 600 in a 1024 by 768
    // window becomes 1024 by 768. An empty client area gives 1 by 1, as GL needs a real size.
    if (params.back_buffer_width == 0 || params.back_buffer_height == 0) {
      const os::rect c = os::client_rect(s.window);
      params.back_buffer_width = static_cast<std::uint32_t>(std::max(1, c.right));
      params.back_buffer_height = static_cast<std::uint32_t>(std::max(1, c.bottom));
    }
    if (params.back_buffer_format == format::unknown) params.back_buffer_format = format::x8r8g8b8;
    if (os::failed(check_device_format(usage_render_target, params.back_buffer_format))) {
      return os::err_invalidcall;
    }
    // Counts of 0 and 1 both become 0, the value that selects a texture and not a renderbuffer
    // below.
    const std::uint32_t samples = params.multisample > 1 ? params.multisample : 0;
    if (samples > static_cast<std::uint32_t>(s.device_caps.max_multisample)) {
      return os::err_invalidcall;
    }
    const GLint max_size = s.device_caps.max_texture_width;
    if (params.back_buffer_width > static_cast<std::uint32_t>(max_size) ||
        params.back_buffer_height > static_cast<std::uint32_t>(max_size)) {
      return os::err_invalidcall;
    }
    SDL_GL_MakeCurrent(s.window->sdl, s.context);
    if (!apply_screen_mode(s.window, params)) return os::err_notavailable;
    // These buffers were made to fit earlier targets. depth_for makes new ones when they are next
    // needed.
    release_own_depths(s);
    s.params = params;
    s.lost = false;
    set_swap_interval(s.params);

    // The back buffer and the automatic depth buffer keep their GL names across a reset.
    auto prepare = [&](surface*& surf, format f, std::uint32_t usage) {
      const bool multisampled = samples != 0;
      // The GL object can be kept only if its kind and format stay the same. Going from 0 to 4
      // samples swaps a texture for a renderbuffer, so the surface is replaced and the
      // framebuffers built on it are dropped first.
      if (surf && ((surf->gl_renderbuffer_ != 0) != multisampled || surf->desc_.fmt != f)) {
        forget_surface(s, surf->serial_);
        release(surf);
      }
      if (!surf) {
        surf = new surface(this);
        // Serials only count up, so a new surface can never match a cached framebuffer of a dead
        // one, which a reused address could.
        surf->serial_ = s.next_serial++;
        if (multisampled)
          glGenRenderbuffers(1, &surf->gl_renderbuffer_);
        else
          glGenTextures(1, &surf->gl_texture_);
      }
      surf->desc_ = {f,
                     usage,
                     pool::default_pool,
                     samples,
                     params.back_buffer_width,
                     params.back_buffer_height};
      allocate_surface_storage(surf->desc_, surf->gl_texture_, surf->gl_renderbuffer_);
    };
    prepare(s.back_buffer, params.back_buffer_format, usage_render_target);
    if (params.enable_auto_depth_stencil) {
      if (!find_format(params.auto_depth_stencil_format) ||
          !find_format(params.auto_depth_stencil_format)->depth) {
        return os::err_invalidcall;
      }
      prepare(s.auto_depth, params.auto_depth_stencil_format, usage_depth_stencil);
    } else if (s.auto_depth) {
      forget_surface(s, s.auto_depth->serial_);
      release(s.auto_depth);
    }
    // GL resolves samples only between rectangles of equal size, while present may scale to the
    // window. So a single-sample copy of the back buffer's size stands between the two.
    if (samples) {
      if (!s.resolve_fbo) {
        glGenFramebuffers(1, &s.resolve_fbo);
        glGenTextures(1, &s.resolve_texture);
      }
      surface_desc rd = s.back_buffer->desc_;
      rd.multisample = 0;
      allocate_surface_storage(rd, s.resolve_texture, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, s.resolve_fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.resolve_texture,
                             0);
      // bound_framebuffer mirrors GL's binding. Any direct bind must update it, or framebuffer_for
      // would skip a bind that is needed.
      s.bound_framebuffer = s.resolve_fbo;
    }
    // Targets return to the back buffer, the viewport to its full size, as after creation.
    set_render_target(0, s.back_buffer);
    // Without an automatic depth buffer this passes null, which leaves the device with no depth.
    set_depth_stencil_surface(s.auto_depth);
    set_viewport({0, 0, params.back_buffer_width, params.back_buffer_height, 0.0f, 1.0f});
    // Building the framebuffer now makes an unsupported combination of formats fail here and not
    // at the first draw.
    const GLuint fb = framebuffer_for(s, s.render_target, s.depth_stencil);
    if (!fb) return os::err_notavailable;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

// The scene flag sends nothing to GL. It rejects nested scenes and keeps reset and present from
// running between begin_scene and end_scene.
hresult device::begin_scene() {
  if (s_->in_scene) return os::err_invalidcall;
  s_->in_scene = true;
  return os::s_ok;
}

hresult device::end_scene() {
  if (!s_->in_scene) return os::err_invalidcall;
  s_->in_scene = false;
  return os::s_ok;
}

void device::finish() {
  // Waits until the GPU has completed all commands given so far. On another thread the call does
  // nothing.
  if (s_->on_main_thread()) glFinish();
}

hresult device::clear(std::uint32_t count, const os::rect* rects, std::uint32_t flags, argb color,
                      float z, std::uint32_t stencil) {
  state& s = *s_;
  if (!s.on_main_thread() || !framebuffer_for(s, s.render_target, s.depth_stencil))
    return os::err_invalidcall;
  // framebuffer_for has just bound the current target, so the next draw need not do it again.
  s.target_dirty = false;
  const bool has_depth = s.depth_stencil != nullptr;
  // The test reads the format of the depth buffer that was set. It also holds when depth_for puts
  // in a larger one, because that one is made in the same format.
  const bool has_stencil = has_depth && find_format(s.depth_stencil->desc_.fmt)->stencil;
  if ((flags & clear_zbuffer) && !has_depth) return os::err_invalidcall;
  if ((flags & clear_stencil) && !has_stencil) return os::err_invalidcall;
  GLbitfield mask = 0;
  if (flags & clear_target) {
    mask |= GL_COLOR_BUFFER_BIT;
    // glClear obeys the write masks, so each is opened for the buffer being cleared. The matching
    // render state is then marked so that the caller's own mask is applied again before drawing.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF804000 gives red
    // 128/255, green 64/255, blue 0 and alpha 1.
    glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f,
                 (color & 255) / 255.0f, ((color >> 24) & 255) / 255.0f);
    s.mark(rs::color_write_enable);
  }
  if (flags & clear_zbuffer) {
    mask |= GL_DEPTH_BUFFER_BIT;
    glDepthMask(GL_TRUE);
    glClearDepth(static_cast<double>(std::clamp(z, 0.0f, 1.0f)));
    s.mark(rs::zwrite_enable);
  }
  if (flags & clear_stencil) {
    mask |= GL_STENCIL_BUFFER_BIT;
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    s.mark(rs::stencil_write_mask);
  }
  // A clear covers the viewport, or the given rectangles inside it.
  const viewport& v = s.vp;
  // glClear ignores the viewport but respects the scissor rectangle, so the scissor does the
  // limiting.
  glEnable(GL_SCISSOR_TEST);
  if (count == 0 || !rects) {
    glScissor(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
              static_cast<GLsizei>(v.height));
    glClear(mask);
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      const int l = std::max<int>(rects[i].left, static_cast<int>(v.x));
      const int t = std::max<int>(rects[i].top, static_cast<int>(v.y));
      const int r = std::min<int>(rects[i].right, static_cast<int>(v.x + v.width));
      const int b = std::min<int>(rects[i].bottom, static_cast<int>(v.y + v.height));
      // With a viewport of 640 by 480 at the origin, a rectangle from 600 to 700 across is cut to
      // 600 to 640. One wholly outside ends up with no area and is skipped, since GL rejects
      // negative sizes.
      if (r <= l || b <= t) continue;
      glScissor(l, t, r - l, b - t);
      glClear(mask);
    }
  }
  // Left on, the last rectangle would also cut off later draws.
  glDisable(GL_SCISSOR_TEST);
  return os::s_ok;
}

// The picture goes from the back buffer, through the resolve copy if multisampled, to the window's
// own framebuffer by a blit, and then the window swaps.
hresult device::present(const os::rect* src, const os::rect* dst, os::window* override_window) {
  state& s = *s_;
  if (s.in_scene) return os::err_invalidcall;
  os::window* target = override_window ? override_window : s.window;
  if (!os::is_window(target)) return os::err_invalidcall;
  // Another window of the program gets its GL window the first time something is presented to it.
  if (target != s.window && !ensure_gl_window(target)) return os::err_notavailable;
  const surface_desc& bb = s.back_buffer->desc_;
  GLuint read_fbo = framebuffer_for(s, s.back_buffer, nullptr);
  if (!read_fbo) return os::err_notavailable;
  const GLint bw = static_cast<GLint>(bb.width), bh = static_cast<GLint>(bb.height);
  if (bb.multisample) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolve_fbo);
    glBlitFramebuffer(0, 0, bw, bh, 0, 0, bw, bh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    read_fbo = s.resolve_fbo;
  }
  // One context can serve several windows. Framebuffer 0 belongs to whichever is current, so the
  // switch must come before the blit, and the device's window is made current again afterwards.
  if (target != s.window && SDL_GL_MakeCurrent(target->sdl, s.context) != 0) {
    SDL_GL_MakeCurrent(s.window->sdl, s.context);
    return os::err_devicelost;
  }
  int ww = 0, wh = 0;
  // The drawable size is in pixels and can differ from the window size on a scaled display.
  SDL_GL_GetDrawableSize(target->sdl, &ww, &wh);
  const os::rect sr = src ? *src : os::rect{0, 0, bw, bh};
  const os::rect dr = dst ? *dst : os::rect{0, 0, ww, wh};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A blit is cut by the scissor rectangle, so the test must be off.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  s.mark(rs::color_write_enable);
  // Our rows run top-down; the window's run bottom-up.
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, wh - dr.top, dr.right,
                    wh - dr.bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(target->sdl);
  if (target != s.window) SDL_GL_MakeCurrent(s.window->sdl, s.context);
  // The window's framebuffer is bound now, and the dirty flag makes the next draw return to the
  // render target.
  s.bound_framebuffer = 0;
  s.target_dirty = true;
  return os::s_ok;
}

hresult device::set_viewport(const viewport& vp) {
  state& s = *s_;
  // Only records the viewport. The dirty flag has it sent to GL later, while clear reads the
  // recorded values directly.
  s.vp = vp;
  s.viewport_dirty = true;
  s.bump(g_misc);
  return os::s_ok;
}

viewport device::get_viewport() const {
  return s_->vp;
}

// ---- Render targets ----------------------------------------------------------------------

namespace {

// A depth-stencil buffer of a target's size in place of one that is smaller than the target,
// so that clears and draws cover the whole target.
surface* depth_for(device::state& s, surface* color, surface* depth) {
  if (!depth) return nullptr;
  const surface_desc& c = color->desc_;
  // GL draws only where all attachments overlap. A 1024 by 1024 target with an 800 by 600 depth
  // buffer gets its own of 1024 by 1024, while a 512 by 512 target keeps the one given.
  if (depth->desc_.width >= c.width && depth->desc_.height >= c.height) return depth;
  // Targets alike in size and sample count share one buffer per depth format, so its contents
  // carry over from one to the next.
  const auto k = std::make_tuple(c.width, c.height, depth->desc_.fmt, c.multisample);
  auto it = s.own_depths.find(k);
  if (it != s.own_depths.end()) return it->second;
  surface* own = nullptr;
  if (os::failed(s.self->create_depth_stencil_surface(c.width, c.height, depth->desc_.fmt,
                                                      c.multisample, &own))) {
    // If no buffer can be made the smaller one is used after all, and drawing is then limited to
    // the area both cover.
    return depth;
  }
  // The map keeps the reference that creation returned, and release_own_depths gives it back.
  s.own_depths.emplace(k, own);
  return own;
}

}  // namespace

void release_own_depths(device::state& s) {
  for (auto& [k, d] : s.own_depths) {
    // The cached framebuffers must go while the serial can still be read, before the release may
    // delete the surface.
    forget_surface(s, d->serial_);
    d->release();
  }
  s.own_depths.clear();
}

// Returns with the framebuffer for this pair of surfaces bound, made on first use and kept under
// their serials. Zero means there was no colour surface or GL does not accept the combination.
GLuint framebuffer_for(device::state& s, surface* color, surface* depth) {
  if (!color) return 0;
  depth = depth_for(s, color, depth);
  const framebuffer_key k{color->serial_, depth ? depth->serial_ : 0};
  auto it = s.framebuffers.find(k);
  GLuint fbo = 0;
  if (it != s.framebuffers.end()) {
    fbo = it->second;
    if (s.bound_framebuffer != fbo) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    s.bound_framebuffer = fbo;
    return fbo;
  }
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  s.bound_framebuffer = fbo;
  auto attach = [](GLenum point, surface* x) {
    // A surface is one of three kinds: a renderbuffer, a level of a texture that owns it, or a
    // texture of its own with a single level.
    if (x->gl_renderbuffer_) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, x->gl_renderbuffer_);
    } else if (x->owner_) {
      const base_texture* t = x->owner_;
      if (t->type() == base_texture::kind::cube) {
        // The six cube faces have consecutive GL numbers from positive X on, so face 3 is negative
        // Y.
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_CUBE_MAP_POSITIVE_X + x->face_,
                               t->gl_, static_cast<GLint>(x->level_));
      } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, t->gl_,
                               static_cast<GLint>(x->level_));
      }
    } else {
      glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, x->gl_texture_, 0);
    }
  };
  attach(GL_COLOR_ATTACHMENT0, color);
  if (depth) {
    const bool stencil = find_format(depth->desc_.fmt)->stencil;
    // A format with stencil needs the combined attachment point, or the stencil part would not be
    // attached.
    attach(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth);
  }
  // An incomplete framebuffer is deleted and not cached, so the same pair is tried afresh on the
  // next call.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    s.bound_framebuffer = 0;
    return 0;
  }
  s.framebuffers.emplace(k, fbo);
  return fbo;
}

// Drops every cached framebuffer that uses the surface as colour or depth. It must run before the
// surface goes, or the cache would keep entries attached to deleted storage.
void forget_surface(device::state& s, std::uint32_t serial) {
  for (auto it = s.framebuffers.begin(); it != s.framebuffers.end();) {
    if (it->first.color == serial || it->first.depth == serial) {
      // Deleting the bound framebuffer makes GL fall back to 0, and the mirror has to follow.
      if (s.bound_framebuffer == it->second) s.bound_framebuffer = 0;
      glDeleteFramebuffers(1, &it->second);
      it = s.framebuffers.erase(it);
    } else {
      ++it;
    }
  }
}

hresult device::set_render_target(std::uint32_t index, surface* t) {
  state& s = *s_;
  if (index != 0 || !t || !(t->desc_.usage & usage_render_target)) return os::err_invalidcall;
  // Setting the same target again leaves references and bindings alone, though the viewport below
  // is still reset.
  if (t != s.render_target) {
    t->add_ref();
    // Whatever is drawn from now on is not in its locked copy.
    std::erase(s.current_copies, t->serial_);
    release(s.render_target);
    s.render_target = t;
    s.target_dirty = true;
  }
  // A new target resets the viewport to the whole of it.
  set_viewport({0, 0, t->desc_.width, t->desc_.height, 0.0f, 1.0f});
  return os::s_ok;
}

// The surface comes back with a reference added, which the caller must release. The depth and back
// buffer getters work the same way.
hresult device::get_render_target(std::uint32_t index, surface** out) {
  if (!out || index != 0 || !s_->render_target) return os::err_invalidcall;
  *out = s_->render_target;
  (*out)->add_ref();
  return os::s_ok;
}

hresult device::set_depth_stencil_surface(surface* d) {
  state& s = *s_;
  // Null is allowed and removes the depth buffer. Any other surface must have been made for depth
  // use.
  if (d && !(d->desc_.usage & usage_depth_stencil)) return os::err_invalidcall;
  if (d != s.depth_stencil) {
    if (d) d->add_ref();
    release(s.depth_stencil);
    s.depth_stencil = d;
    s.target_dirty = true;
  }
  return os::s_ok;
}

hresult device::get_depth_stencil_surface(surface** out) {
  if (!out) return os::err_invalidcall;
  *out = s_->depth_stencil;
  // With no depth buffer set, the caller gets err_notfound and a null pointer.
  if (!*out) return os::err_notfound;
  (*out)->add_ref();
  return os::s_ok;
}

hresult device::get_back_buffer(surface** out) {
  if (!out) return os::err_invalidcall;
  *out = s_->back_buffer;
  (*out)->add_ref();
  return os::s_ok;
}

// Fills out with the rectangle's pixels, top row first and without gaps. No flip is needed,
// because framebuffer rows already run top-down.
hresult device::read_pixels(surface* t, const os::rect& r, std::vector<argb>& out) {
  state& s = *s_;
  try {
    if (!t || !(t->desc_.usage & usage_render_target)) return os::err_invalidcall;
    // The rectangle must have an area and lie inside the surface, as GL leaves pixels read from
    // outside undefined.
    if (r.left < 0 || r.top < 0 || r.right > static_cast<int>(t->desc_.width) ||
        r.bottom > static_cast<int>(t->desc_.height) || r.right <= r.left || r.bottom <= r.top) {
      return os::err_invalidcall;
    }
    GLuint fbo = framebuffer_for(s, t, nullptr);
    if (!fbo) return os::err_invalidcall;
    const GLsizei w = r.right - r.left, h = r.bottom - r.top;
    if (t->desc_.multisample) {
      // Resolve into the single-sample copy first (the back buffer's only).
      if (t != s.back_buffer) return os::err_invalidcall;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolve_fbo);
      const GLint bw = static_cast<GLint>(t->desc_.width), bh = static_cast<GLint>(t->desc_.height);
      glBlitFramebuffer(0, 0, bw, bh, 0, 0, bw, bh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      fbo = s.resolve_fbo;
    }
    out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // This pair of layout and type puts alpha in the top byte and blue in the lowest, which is the
    // layout of argb.
    glReadPixels(r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    s.bound_framebuffer = fbo;
    // The read leaves another framebuffer bound, so the next draw has to bind the target again.
    s.target_dirty = true;
    return os::s_ok;
  } catch (...) {
    return os::e_outofmemory;
  }
}

hresult device::get_render_target_data(surface* t, surface* dest) {
  // The destination must be a plain memory surface with neither a texture nor a renderbuffer
  // behind it, since the pixels are written to its cpu_ bytes.
  if (!t || !dest || dest->owner_ || dest->gl_texture_ || dest->gl_renderbuffer_) {
    return os::err_invalidcall;
  }
  const surface_desc& a = t->desc_;
  const surface_desc& b = dest->desc_;
  // Nothing is scaled or converted between formats, so both surfaces must agree in size and
  // format.
  if (a.width != b.width || a.height != b.height || a.fmt != b.fmt) return os::err_invalidcall;
  std::vector<argb> px;
  const hresult r =
      read_pixels(t, {0, 0, static_cast<int>(a.width), static_cast<int>(a.height)}, px);
  if (os::failed(r)) return r;
  if (a.fmt == format::a8r8g8b8 || a.fmt == format::x8r8g8b8) {
    std::memcpy(dest->cpu_.data(), px.data(), std::min(dest->cpu_.size(), px.size() * 4));
    return os::s_ok;
  }
  if (a.fmt == format::r5g6b5) {
    for (std::size_t i = 0; i < px.size(); ++i) {
      const argb c = px[i];
      // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040C0 gives 0x8000, 0x0200 and
      // 0x0018, together 0x8218.
      const std::uint16_t v = static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) |
                                                         ((c >> 3) & 0x001F));
      std::memcpy(dest->cpu_.data() + i * 2, &v, 2);
    }
    return os::s_ok;
  }
  return os::err_invalidcall;
}

// ---- Loader contexts ---------------------------------------------------------------------

hresult device::create_loader_context(loader_context** out) {
  // Makes a second context that shares textures and buffers with the device's, for uploads from
  // another thread. The caller owns the result.
  state& s = *s_;
  if (!out || !s.on_main_thread()) return os::err_invalidcall;
  *out = nullptr;
  set_gl_attributes(true);
  // A context needs a window to be made current with, so each loader has a hidden one of a single
  // pixel.
  SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (!w) {
    set_gl_attributes(false);
    return os::err_notavailable;
  }
  // The new context shares with the current one, so the device's must be current at this point,
  // whatever creating the window did.
  SDL_GL_MakeCurrent(s.window->sdl, s.context);
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  // Sharing is switched off again because the attribute would otherwise apply to every later
  // context.
  set_gl_attributes(false);
  SDL_GL_MakeCurrent(s.window->sdl, s.context);  // creation made the new one current
  if (!ctx) {
    SDL_DestroyWindow(w);
    return os::err_notavailable;
  }
  auto* lc = new loader_context();
  lc->window_ = w;
  lc->context_ = ctx;
  *out = lc;
  return os::s_ok;
}

loader_context::~loader_context() {
  // The context goes before the window it was made for.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
}

// Call this on the thread that will load, since a context is current per thread and on one thread
// at a time.
bool loader_context::make_current() {
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) !=
      0) {
    return false;
  }
  // Pixel packing belongs to each context and is not shared, so the values set in create have to
  // be set here as well.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  return true;
}

void loader_context::finish() {
  // Sends the queued commands to the GPU before the thread lets go of the context, so the main
  // context does not wait for work that was never submitted.
  glFlush();
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
}

// Marks the point after which an upload made on a loader thread is complete. The main thread needs
// no mark, as its own commands already run in order.
void place_fence(device::state& s, std::atomic<void*>& fence) {
  if (s.on_main_thread()) return;
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // A fence must be flushed by the context that made it, or a wait in another context might never
  // end.
  glFlush();
  // The exchange is atomic, so a fence that nobody waited for is taken out and deleted exactly
  // once when a newer one replaces it.
  if (void* old = fence.exchange(sync)) glDeleteSync(static_cast<GLsync>(old));
}

void wait_fence(std::atomic<void*>& fence) {
  // Taking the pointer out and leaving null means one caller alone waits for and deletes the
  // fence. Without a fence there is nothing to do.
  if (void* f = fence.exchange(nullptr)) {
    // Makes the GPU hold back this context's later commands until the upload is finished, without
    // blocking the calling thread.
    glWaitSync(static_cast<GLsync>(f), 0, GL_TIMEOUT_IGNORED);
    glDeleteSync(static_cast<GLsync>(f));
  }
}

}  // namespace platform::gfx
