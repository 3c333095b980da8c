// The device's resources: textures (2D, cube, volume), surfaces, vertex and index buffers,
// vertex declarations, vertex and pixel shaders, shader programs and render-to-surface
// objects. Each is reference counted; `release` frees it with the last reference. Lockable
// data keeps a CPU copy that a lock hands out and an unlock uploads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/constants.h"
#include "platform/os/messages.h"
#include "platform/os/result.h"

namespace platform::gfx {

using os::hresult;
class device;

struct locked_rect {
  int pitch = 0;  // bytes from one row (of blocks, for compressed formats) to the next
  void* bits = nullptr;
};

struct box {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};

struct locked_box {
  int row_pitch = 0;
  int slice_pitch = 0;
  void* bits = nullptr;
};

struct surface_desc {
  format fmt = format::unknown;
  std::uint32_t usage = 0;
  pool memory_pool = pool::default_pool;
  std::uint32_t multisample = 0;
  std::uint32_t width = 0, height = 0;
};

struct viewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
};

class resource {
 public:
  resource(const resource&) = delete;
  resource& operator=(const resource&) = delete;
  std::uint32_t add_ref();
  std::uint32_t release();

 protected:
  explicit resource(device* d) : dev_(d) {}
  virtual ~resource() = default;
  device* dev_ = nullptr;

 private:
  std::atomic<std::uint32_t> refs_{1};
};

class surface;

// The image data of a texture, shared by its three kinds. Levels are stored face by face.
class base_texture : public resource {
 public:
  enum class kind : std::uint8_t { flat, cube, volume };
  kind type() const { return kind_; }
  format get_format() const { return fmt_; }
  std::uint32_t level_count() const { return levels_; }
  std::uint32_t width(std::uint32_t level) const;
  std::uint32_t height(std::uint32_t level) const;
  std::uint32_t depth(std::uint32_t level) const;
  // Rebuilds levels 1.. from level 0 on the GPU.
  void generate_mip_sub_levels();

 protected:
  friend class device;
  friend class surface;
  base_texture(device* d, kind k) : resource(d), kind_(k) {}
  ~base_texture() override;

 public:
  // The device's own data and helpers, shared by its files; not for the program.
  hresult init(std::uint32_t w, std::uint32_t h, std::uint32_t depth, std::uint32_t levels,
               std::uint32_t usage, format f, pool p);
  hresult lock(std::uint32_t face, std::uint32_t level, const os::rect* r, std::uint32_t flags,
               locked_rect& out);
  hresult unlock(std::uint32_t face, std::uint32_t level);
  std::uint32_t level_size(std::uint32_t level) const;  // bytes of one face's level
  std::vector<std::uint8_t>& cpu_level(std::uint32_t face, std::uint32_t level);
  void upload(std::uint32_t face, std::uint32_t level);
  hresult surface_of(std::uint32_t face, std::uint32_t level, surface** out);

  kind kind_ = kind::flat;
  format fmt_ = format::unknown;
  pool pool_ = pool::managed;
  std::uint32_t usage_ = 0;
  std::uint32_t width_ = 0, height_ = 0, depth_ = 1, levels_ = 1;
  std::uint32_t gl_ = 0;
  std::vector<std::vector<std::uint8_t>> cpu_;  // per face and level, made on first lock
  std::atomic<void*> fence_{nullptr};           // set when a loader thread uploaded last
};

class texture : public base_texture {
 public:
  hresult lock_rect(std::uint32_t level, locked_rect& out, const os::rect* r, std::uint32_t flags);
  hresult unlock_rect(std::uint32_t level);
  hresult get_surface_level(std::uint32_t level, surface** out);
  hresult get_level_desc(std::uint32_t level, surface_desc& out) const;

 private:
  friend class device;
  explicit texture(device* d) : base_texture(d, kind::flat) {}
};

class cube_texture : public base_texture {
 public:
  hresult lock_rect(cube_face face, std::uint32_t level, locked_rect& out, const os::rect* r,
                    std::uint32_t flags);
  hresult unlock_rect(cube_face face, std::uint32_t level);
  hresult get_cube_map_surface(cube_face face, std::uint32_t level, surface** out);

 private:
  friend class device;
  explicit cube_texture(device* d) : base_texture(d, kind::cube) {}
};

class volume_texture : public base_texture {
 public:
  hresult lock_box(std::uint32_t level, locked_box& out, std::uint32_t flags);
  hresult unlock_box(std::uint32_t level);

 private:
  friend class device;
  explicit volume_texture(device* d) : base_texture(d, kind::volume) {}
};

// A 2D image: a level of a texture, a render target, a depth-stencil buffer or a plain
// system-memory image.
class surface : public resource {
 public:
  hresult get_desc(surface_desc& out) const;
  // Render targets and plain surfaces lock; a render target's pixels are read back first, and
  // written back on unlock unless the lock was lock_read_only.
  hresult lock_rect(locked_rect& out, const os::rect* r, std::uint32_t flags);
  hresult unlock_rect();

 private:
  friend class device;
  friend class base_texture;
  friend class render_to_surface;
  explicit surface(device* d) : resource(d) {}
  ~surface() override;

 public:
  // The device's own data, shared by its files; not for the program.
  surface_desc desc_;
  base_texture* owner_ = nullptr;  // holds a reference while set
  std::uint32_t face_ = 0, level_ = 0;
  std::uint32_t gl_texture_ = 0;       // own texture of a render target or depth surface
  std::uint32_t gl_renderbuffer_ = 0;  // own multisampled buffer
  bool lockable_ = false;
  bool locked_ = false;
  bool read_only_ = false;         // the lock changes nothing to write back
  std::vector<std::uint8_t> cpu_;  // plain surfaces, and the read-back copy of a lock
  std::uint32_t serial_ = 0;       // identifies the surface in the framebuffer cache
};

// What vertex and index buffers share: a CPU copy that locks hand out, uploaded on unlock.
class gpu_buffer : public resource {
 public:
  hresult lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
  hresult unlock();
  std::uint32_t size() const { return static_cast<std::uint32_t>(cpu_.size()); }

 protected:
  explicit gpu_buffer(device* d) : resource(d) {}
  ~gpu_buffer() override;

 public:
  // The device's own data, shared by its files; not for the program.
  std::vector<std::uint8_t> cpu_;
  std::uint32_t gl_ = 0;
  std::uint32_t lock_begin_ = 0, lock_end_ = 0;
  bool locked_ = false;
  std::atomic<void*> fence_{nullptr};
};

class vertex_buffer : public gpu_buffer {
 public:
  std::uint32_t fvf_code() const { return fvf_; }

 private:
  friend class device;
  explicit vertex_buffer(device* d) : gpu_buffer(d) {}

 public:
  std::uint32_t fvf_ = 0;
  std::uint32_t serial_ = 0;
};

class index_buffer : public gpu_buffer {
 public:
  format get_format() const { return fmt_; }

 private:
  friend class device;
  explicit index_buffer(device* d) : gpu_buffer(d) {}

 public:
  format fmt_ = format::index16;
};

struct vertex_element {
  std::uint16_t stream = 0;
  std::uint16_t offset = 0;
  decl_type type = decl_type::float3;
  std::uint8_t method = 0;
  decl_usage usage = decl_usage::position;
  std::uint8_t usage_index = 0;
};
// The element that ends a declaration's list.
inline constexpr vertex_element decl_end{0xFF, 0, decl_type::unused, 0, decl_usage::position, 0};

// The attribute slots a vertex shader of the programmable path reads (layout locations).
namespace attribute {
inline constexpr int position = 0, blend_weight = 1, blend_indices = 2, normal = 3, psize = 4,
                     diffuse = 5, specular = 6, texcoord0 = 7, tangent = 15;
// The binormal shares the point-size slot: a declaration may have one of the two.
inline constexpr int binormal = 4;
inline constexpr int count = 16;
}  // namespace attribute

struct vertex_layout;

class vertex_declaration : public resource {
 public:
  const std::vector<vertex_element>& elements() const { return elements_; }

 private:
  friend class device;
  explicit vertex_declaration(device* d);
  ~vertex_declaration() override;

 public:
  // The device's own data, shared by its files; not for the program.
  std::vector<vertex_element> elements_;
  std::unique_ptr<vertex_layout> layout_;
};

struct linked_program;

// One programmable stage, bound with `device::set_vertex_shader` or `set_pixel_shader` (the
// contract of the GLSL they take is in device.h). The device links each pair of stages it
// draws with on first use; a bound stage lives until it is unbound.
class shader_stage : public resource {
 public:
  const std::string& info_log() const { return log_; }

 protected:
  explicit shader_stage(device* d) : resource(d) {}
  ~shader_stage() override;

 public:
  // The device's own data, shared by its files; not for the program.
  std::uint32_t gl_ = 0;               // the compiled shader object
  std::uint32_t serial_ = 0;           // identifies the stage in the linked-program cache
  std::atomic<void*> fence_{nullptr};  // set when a loader thread compiled it
  std::string log_;
};

class vertex_shader : public shader_stage {
 private:
  friend class device;
  explicit vertex_shader(device* d) : shader_stage(d) {}
};

class pixel_shader : public shader_stage {
 private:
  friend class device;
  explicit pixel_shader(device* d) : shader_stage(d) {}
};

// A GLSL vertex and fragment pair that replaces both stages at once. The vertex stage sees the
// vertex constant registers as "uniform vec4 c[N];", the fragment stage the pixel constant
// registers as "uniform vec4 pc[N];"; samplers "s0".."s7" read the textures of the stages of
// that number. Vertex inputs use the locations of `attribute`. The device clips it by the
// enabled clip planes; fog and the alpha test are its own, from the uniforms it declares of
// "u_fog_color" (vec4), "u_fog" (vec3: start, end, density) and "u_fog_enable" (bool).
class shader_program : public resource {
 public:
  const std::string& info_log() const { return log_; }

 private:
  friend class device;
  explicit shader_program(device* d);
  ~shader_program() override;

 public:
  // The device's own data, shared by its files; not for the program.
  std::unique_ptr<linked_program> linked_;
  std::atomic<void*> fence_{nullptr};  // set when a loader thread linked it
  std::string log_;
};

// Renders into a surface with a depth buffer of its own, restoring the device's targets and
// viewport afterwards.
class render_to_surface : public resource {
 public:
  hresult begin_scene(surface* target, const viewport* vp);
  hresult end_scene();

 private:
  friend class device;
  explicit render_to_surface(device* d) : resource(d) {}
  ~render_to_surface() override;
  surface* depth_ = nullptr;
  surface* saved_target_ = nullptr;
  surface* saved_depth_ = nullptr;
  viewport saved_viewport_;
  std::uint32_t width_ = 0, height_ = 0;
  format fmt_ = format::unknown;
  bool active_ = false;
};

// Releases a resource and nulls the pointer.
template <class t>
void release(t*& r) {
  if (r) r->release();
  r = nullptr;
}

}  // namespace platform::gfx
