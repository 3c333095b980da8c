// Many small draws through the graphics device against the same draws written directly in GL
// on a context of their own, alternating in one run: indexed boxes with a world matrix,
// texture, blending and material change each (fixed function, and a vertex shader before the
// fixed pixel stage), quads from memory, and one frame of textured, fogged and lit meshes.
// Counters: the device's and raw GL's milliseconds per frame, microseconds per draw, and
// "ratio", the device's time over raw GL's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gfx/device.h"
#include "platform/gfx/reference/raw_gl_draws.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"

namespace {

namespace gfx = platform::gfx;
namespace os = platform::os;
namespace ref = platform::gfx::reference;
using clock_type = std::chrono::steady_clock;

// The layout the device reads ref::mesh_vertex with: position, normal, one set of texture
// coordinates. make_mesh copies the reference vertices byte for byte, so this and that struct must
// change together.
constexpr std::uint32_t mesh_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;
constexpr std::uint32_t quad_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

// The benchmark's vertex shader: the transform in c0..c3, the colour in c4.
const char* register_vertex_shader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 7) in vec2 a_tc;
uniform vec4 c[5];
out vec4 v_diffuse;
out vec4 v_tc0;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_diffuse = c[4];
  v_tc0 = vec4(a_tc, 0.0, 1.0);
})";

// Ambient is a fifth of the diffuse colour, so faces turned from a light keep their hue; only the
// diffuse part carries the reference colour's alpha.
gfx::material material_of(int m) {
  float c[4];
  ref::material_color(m, c);
  gfx::material out;
  out.diffuse = {c[0], c[1], c[2], c[3]};
  out.ambient = {0.2f * c[0], 0.2f * c[1], 0.2f * c[2], 1.0f};
  return out;
}

// Copies sixteen floats row by row: element 7 lands in row 1, column 3. Nothing is transposed
// here, so the reference matrices must already suit row vectors, as the world times
// view-projection product in draw_boxes does.
platform::math::matrix matrix_of(const float m[16]) {
  platform::math::matrix out;
  for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = m[i];
  return out;
}

// Holds references that the scene's destructor releases; copying the struct takes no further
// reference.
struct device_mesh {
  gfx::vertex_buffer* vertices = nullptr;
  gfx::index_buffer* indices = nullptr;
  std::uint32_t vertex_count = 0, triangles = 0;
};

// A headless 640 x 480 device and the resources of the device's side.
struct bench_scene {
  os::window* window = nullptr;
  std::unique_ptr<gfx::device> dev;
  device_mesh box, sphere;
  gfx::texture* textures[ref::texture_count] = {};
  gfx::vertex_shader* vertex_shader = nullptr;
  // View and projection in one matrix. The fixed-function draws get it as the projection transform
  // alone, and the shader path multiplies it in itself.
  platform::math::matrix view_projection;

  // Builds everything the frames need, in order of dependence: window system, window, device,
  // resources, then the states that stay the same for every frame. A false return may leave part
  // of it built, which the destructor takes down.
  bool open() {
    // The last argument, 0, keeps a driver already named in the environment and sets this one only
    // when there is none.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!os::init_windows()) return false;
    os::window_desc d;
    d.width = ref::target_width;
    d.height = ref::target_height;
    d.hidden_frame = true;
    window = os::create_window(d);
    gfx::present_parameters p;
    p.device_window = window;
    // The window is tested first, so a device is not asked for without one.
    if (!window || gfx::device::create(0, gfx::device_type::software, window, p, dev) != os::s_ok) {
      return false;
    }
    box = make_mesh(ref::box_mesh());
    sphere = make_mesh(ref::sphere_mesh());
    for (int t = 0; t < ref::texture_count; ++t) {
      // Only level 0 is filled below; the usage flag leaves the smaller levels to the device, and
      // the linear mip filter set further down samples them.
      dev->create_texture(64, 64, 0, gfx::usage_auto_gen_mipmap, gfx::format::a8r8g8b8,
                          gfx::pool::managed, &textures[t]);
      gfx::locked_rect lr;
      textures[t]->lock_rect(0, lr, nullptr, 0);
      for (int y = 0; y < 64; ++y) {
        // The pitch counts bytes and may exceed the 256 bytes of 64 texels, so each row's start is
        // computed in bytes before the cast.
        auto* row =
            reinterpret_cast<gfx::argb*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch);
        for (int x = 0; x < 64; ++x) row[x] = ref::texel(t, x, y);
      }
      textures[t]->unlock_rect(0);
    }
    dev->create_vertex_shader(register_vertex_shader, &vertex_shader, nullptr);
    float vp[16];
    ref::view_projection(vp);
    view_projection = matrix_of(vp);
    dev->set_transform(gfx::transform::projection, view_projection);
    dev->set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    // The blend factors are set once; the draw functions only switch blending on and off.
    dev->set_render_state(gfx::rs::src_blend, gfx::value::blend_src_alpha);
    dev->set_render_state(gfx::rs::dest_blend, gfx::value::blend_inv_src_alpha);
    dev->set_sampler_state(0, gfx::sampler_state::min_filter, gfx::value::filter_linear);
    dev->set_sampler_state(0, gfx::sampler_state::mag_filter, gfx::value::filter_linear);
    dev->set_sampler_state(0, gfx::sampler_state::mip_filter, gfx::value::filter_linear);
    gfx::light sun;
    sun.type = gfx::light_type::directional;
    sun.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    sun.direction = {ref::light_direction[0], ref::light_direction[1], ref::light_direction[2]};
    dev->set_light(0, sun);
    dev->light_enable(0, true);
    gfx::light lamp;
    lamp.type = gfx::light_type::point;
    lamp.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    lamp.position = {ref::point_position[0], ref::point_position[1], ref::point_position[2]};
    lamp.range = 1000.0f;
    lamp.attenuation0 = 1.0f;
    lamp.attenuation1 = ref::point_attenuation1;
    // The lamp is only described here. draw_meshes enables it, while the sun above stays enabled
    // for every frame.
    dev->set_light(1, lamp);
    // The results of the single creations are not looked at, except here: a shader that failed to
    // build makes the whole scene unusable.
    return vertex_shader != nullptr;
  }

  // Indices are 16 bits wide, hence two bytes each, and three make a triangle: 36 indices would
  // give 72 bytes and 12 triangles. The caller owns both buffers of the result.
  device_mesh make_mesh(const ref::mesh& m) {
    device_mesh out;
    const auto vbytes = static_cast<std::uint32_t>(m.vertices.size() * sizeof(ref::mesh_vertex));
    const auto ibytes = static_cast<std::uint32_t>(m.indices.size() * 2);
    dev->create_vertex_buffer(vbytes, 0, mesh_fvf, gfx::pool::managed, &out.vertices);
    dev->create_index_buffer(ibytes, 0, gfx::format::index16, gfx::pool::managed, &out.indices);
    void* data = nullptr;
    out.vertices->lock(0, 0, &data, 0);
    std::memcpy(data, m.vertices.data(), vbytes);
    out.vertices->unlock();
    out.indices->lock(0, 0, &data, 0);
    std::memcpy(data, m.indices.data(), ibytes);
    out.indices->unlock();
    out.vertex_count = static_cast<std::uint32_t>(m.vertices.size());
    out.triangles = static_cast<std::uint32_t>(m.indices.size() / 3);
    return out;
  }

  // Starts a frame and binds the mesh all its draws share. With null nothing is bound, and the
  // caller sets its own vertex format, as draw_quads does.
  void begin(const device_mesh* m) {
    dev->clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    dev->begin_scene();
    if (m) {
      dev->set_fvf(mesh_fvf);
      dev->set_stream_source(0, m->vertices, 0, sizeof(ref::mesh_vertex));
      dev->set_indices(m->indices);
    }
  }

  // Waits for the GPU, as the raw form's glFinish does.
  void finish() {
    dev->end_scene();
    gfx::surface* bb = nullptr;
    dev->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    // Reading back even one pixel needs the finished picture, so the call cannot return before the
    // queued draws are done. Without it the timing would cover little more than the submission.
    dev->read_pixels(bb, {0, 0, 1, 1}, px);
    // get_back_buffer hands out a reference, which has to be given back every frame.
    bb->release();
  }

  // Each box gets its own matrix and texture, every second one is blended, and the material
  // changes with every fourth: 10000 draws make 2500 material changes. The raw GL form has to
  // change state at the same rate for the ratio to mean anything.
  void draw_boxes(int draws, bool with_shader) {
    begin(&box);
    dev->set_render_state(gfx::rs::lighting, with_shader ? 0 : 1);
    dev->light_enable(1, false);
    dev->set_vertex_shader(with_shader ? vertex_shader : nullptr);
    for (int i = 0; i < draws; ++i) {
      float w[16];
      ref::world_of(i, w);
      const platform::math::matrix world = matrix_of(w);
      if (with_shader) {
        const platform::math::matrix wvp = platform::math::matrix_multiply(world, view_projection);
        float registers[16];
        for (int r = 0; r < 4; ++r) {
          // Writes the matrix transposed, so register c holds column c. The shader multiplies a
          // row vector by mat4(c[0]..c[3]), whose GLSL columns are the registers, so each output
          // component is the dot product with one register. The x translation, wvp.m[3][0], thus
          // goes to registers[3], the w of c0.
          for (int c = 0; c < 4; ++c) registers[c * 4 + r] = wvp.m[r][c];
        }
        dev->set_vertex_shader_constant_f(0, registers, 4);
      } else {
        dev->set_transform(gfx::world_matrix(0), world);
      }
      // Boxes 0 to 3 share colour 0, boxes 4 to 7 colour 1, and so on. The shader path sends the
      // colour alone, to c4, just past the matrix.
      if (i % 4 == 0) {
        if (with_shader) {
          float m[4];
          ref::material_color(i / 4, m);
          dev->set_vertex_shader_constant_f(4, m, 1);
        } else {
          dev->set_material(material_of(i / 4));
        }
      }
      dev->set_texture(0, textures[i % ref::texture_count]);
      dev->set_render_state(gfx::rs::alpha_blend_enable, i & 1);
      dev->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, box.vertex_count, 0,
                                  box.triangles);
    }
    dev->set_render_state(gfx::rs::alpha_blend_enable, 0);
    // Unbinding the shader here matters at the end too: the destructor releases it without
    // unbinding it first.
    dev->set_vertex_shader(nullptr);
    finish();
  }

  // All draws use the same quad and texture, so the cost per draw is that of the world matrix and
  // of handing the vertices over from memory, with no buffer bound.
  void draw_quads(int draws) {
    begin(nullptr);
    ref::quad_vertex quad[ref::quad_vertex_count];
    ref::quad_vertices(quad);
    dev->set_render_state(gfx::rs::lighting, 0);
    dev->set_render_state(gfx::rs::alpha_blend_enable, 1);
    dev->set_texture(0, textures[0]);
    dev->set_fvf(quad_fvf);
    for (int i = 0; i < draws; ++i) {
      float w[16];
      ref::world_of(i, w);
      dev->set_transform(gfx::world_matrix(0), matrix_of(w));
      dev->draw_primitive_up(gfx::primitive::triangle_list, 2, quad, sizeof(ref::quad_vertex));
    }
    dev->set_render_state(gfx::rs::alpha_blend_enable, 0);
    finish();
  }

  // The heaviest set-up per pixel: both lights and exponential fog. Unlike the boxes, each sphere
  // gets a new material, and blending stays off.
  void draw_meshes(int draws) {
    begin(&sphere);
    dev->set_render_state(gfx::rs::lighting, 1);
    dev->light_enable(1, true);
    dev->set_render_state(gfx::rs::fog_enable, 1);
    dev->set_render_state(gfx::rs::fog_table_mode, gfx::value::fog_exp);
    dev->set_render_state(gfx::rs::fog_color, ref::fog_color);
    float density = ref::fog_density;
    std::uint32_t bits = 0;
    // Render states are 32-bit integers, so the density travels as its bit pattern. A plain
    // conversion would cut a value such as 0.5 to 0.
    std::memcpy(&bits, &density, 4);
    dev->set_render_state(gfx::rs::fog_density, bits);
    for (int i = 0; i < draws; ++i) {
      float w[16];
      ref::world_of(i, w);
      dev->set_transform(gfx::world_matrix(0), matrix_of(w));
      dev->set_material(material_of(i));
      dev->set_texture(0, textures[i % ref::texture_count]);
      dev->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, sphere.vertex_count, 0,
                                  sphere.triangles);
    }
    dev->set_render_state(gfx::rs::fog_enable, 0);
    finish();
  }

  // Takes the scene down in reverse: bindings, resources, device, and the window system last,
  // since the device presents to its window. The device is null if open() stopped early, and then
  // only the window system is shut down.
  ~bench_scene() {
    if (dev) {
      dev->set_stream_source(0, nullptr, 0, 0);
      dev->set_indices(nullptr);
      dev->set_texture(0, nullptr);
      for (device_mesh* m : {&box, &sphere}) {
        gfx::release(m->vertices);
        gfx::release(m->indices);
      }
      for (gfx::texture*& t : textures) gfx::release(t);
      gfx::release(vertex_shader);
    }
    dev.reset();
    os::shutdown_windows();
  }
};

// One thread that keeps the raw context current and runs what it is handed, so that neither
// side pays for a context made current anew.
class raw_thread {
 public:
  // The context is borrowed and must outlive this object, whose thread uses it until the
  // destructor has joined.
  explicit raw_thread(gfx::loader_context* context)
      : worker_([this, context] {
          const bool current = context->make_current();
          std::unique_lock<std::mutex> lock(mutex_);
          for (;;) {
            // Both sides wait on the one condition variable, so each needs its predicate. A job
            // handed over before the thread gets here is found at once, without a wake-up.
            wake_.wait(lock, [this] { return job_ || quit_; });
            if (quit_) break;
            // Runs with the mutex held, so a job must not call run() itself. If the context could
            // not be made current the job is dropped but still cleared, so run() returns; compare
            // then finds its scene pointer still null.
            if (current) job_();
            // The empty job is the sign of completion that run() waits for.
            job_ = nullptr;
            wake_.notify_all();
          }
          if (current) context->finish();
        }) {}
  // The inner block gives the mutex back before the join; the thread needs it to see quit_, and
  // holding it here would deadlock.
  ~raw_thread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  // Blocks until the job has run, which lets jobs capture the caller's locals by reference. Meant
  // for one calling thread at a time, as there is room for a single job.
  void run(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = std::move(job);
    wake_.notify_all();
    wake_.wait(lock, [this] { return !job_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  bool quit_ = false;
  // Declared last because the thread starts in the constructor's initialiser list and uses the
  // members above at once.
  std::thread worker_;
};

// Runs the device's frame and the raw frame in turn each iteration and reports both; one frame
// of each first, untimed, so that both run with their programs and driver state made.
void compare(benchmark::State& state, const std::function<void(bench_scene&)>& device_frame,
             const std::function<void(ref::raw_gl_scene*)>& raw_frame, int draws) {
  // Outlives the raw context, which comes from this scene's device and is deleted before the
  // function ends.
  bench_scene scene;
  gfx::loader_context* raw_context = nullptr;
  if (!scene.open() || scene.dev->create_loader_context(&raw_context) != os::s_ok) {
    state.SkipWithError("no device");
    return;
  }
  ref::raw_gl_scene* raw = nullptr;
  double device_seconds = 0.0, raw_seconds = 0.0;
  {
    // The raw draws run on their own context, so the device's view of GL state stays true.
    raw_thread raw_gl(raw_context);
    // Created, drawn and destroyed through run(), since GL calls act on the context current on
    // their thread.
    raw_gl.run([&] { raw = ref::create_raw_gl_scene(); });
    if (!raw) {
      state.SkipWithError("no raw GL scene");
    } else {
      device_frame(scene);
      raw_gl.run([&] { raw_frame(raw); });
      for (auto _ : state) {
        const auto t0 = clock_type::now();
        device_frame(scene);
        // The device's frame ends in finish(), so this span includes the rasterising and not just
        // the calls.
        device_seconds += std::chrono::duration<double>(clock_type::now() - t0).count();
        raw_gl.run([&] {
          // The clock is read inside the job, which keeps the hand-over between the threads out of
          // raw GL's time. The benchmark's own time column covers both frames and the hand-over,
          // so the counters are the figures to compare.
          const auto r0 = clock_type::now();
          raw_frame(raw);
          raw_seconds += std::chrono::duration<double>(clock_type::now() - r0).count();
        });
      }
      raw_gl.run([&] { ref::destroy_raw_gl_scene(raw); });
    }
  }
  // Comes after the block above has joined the thread, so the context is no longer in use.
  delete raw_context;
  // Also the way out when the raw scene was missing: no frame ran, and the ratio would divide by
  // zero.
  if (raw_seconds <= 0.0) return;
  const double frames = static_cast<double>(state.iterations());
  // With 3 iterations of 10000 draws, 0.6 s for the device gives 200 ms a frame and 20
  // microseconds a draw; 0.3 s for raw GL makes the ratio 2.
  state.counters["device_ms"] = device_seconds * 1e3 / frames;
  state.counters["raw_gl_ms"] = raw_seconds * 1e3 / frames;
  state.counters["device_us_per_draw"] = device_seconds * 1e6 / frames / draws;
  state.counters["raw_gl_us_per_draw"] = raw_seconds * 1e6 / frames / draws;
  state.counters["ratio"] = device_seconds / raw_seconds;
}

void indexed_boxes(benchmark::State& state) {
  const int draws = static_cast<int>(state.range(0));
  compare(
      state, [&](bench_scene& s) { s.draw_boxes(draws, false); },
      [&](ref::raw_gl_scene* r) { ref::draw_boxes(r, draws, false); }, draws);
}

void indexed_boxes_through_a_vertex_shader(benchmark::State& state) {
  const int draws = static_cast<int>(state.range(0));
  compare(
      state, [&](bench_scene& s) { s.draw_boxes(draws, true); },
      [&](ref::raw_gl_scene* r) { ref::draw_boxes(r, draws, true); }, draws);
}

void quads_from_memory(benchmark::State& state) {
  const int draws = static_cast<int>(state.range(0));
  compare(
      state, [&](bench_scene& s) { s.draw_quads(draws); },
      [&](ref::raw_gl_scene* r) { ref::draw_quads(r, draws); }, draws);
}

void lit_fogged_mesh_frame(benchmark::State& state) {
  const int draws = static_cast<int>(state.range(0));
  compare(
      state, [&](bench_scene& s) { s.draw_meshes(draws); },
      [&](ref::raw_gl_scene* r) { ref::draw_meshes(r, draws); }, draws);
}

// Each repetition calls compare afresh, with a new device and its untimed first frames, then times
// exactly three frames of each side. Only the statistics over the five repetitions are reported.
BENCHMARK(indexed_boxes)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(indexed_boxes_through_a_vertex_shader)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(quads_from_memory)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(lit_fogged_mesh_frame)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
