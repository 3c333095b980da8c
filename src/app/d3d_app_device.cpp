// The application object's graphics device: creation with its fallback, the present
// parameters, the capability report, reset and release, the window modes that need the device,
// the render defaults every pass starts from, and the off-screen resource helpers.
#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/os/dialogs.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace os = platform::os;

namespace {

// Both the support query and the present parameters use this count, so the device is not asked for
// a level that was never tested.
constexpr std::uint32_t anti_aliasing_samples = 4;
constexpr int volume_limit_memory_mb = 512;  // below this much texture memory...
constexpr int volume_limit = 512;            // ...volume textures stay this small
// Exponential fog leaves e^(-density * distance) of an object's own colour. With density 2.3 /
// visibility, about a tenth (e^-2.3) is left at the visibility distance.
constexpr float fog_density_visibility = 2.3f;

// State values are passed as 32-bit integers, so a float travels as its bit pattern, not as a
// converted number: -2.0f becomes 0xC0000000, where a cast would give another value.
std::uint32_t float_bits(float f) {
  std::uint32_t u = 0;
  static_assert(sizeof u == sizeof f);
  std::memcpy(&u, &f, sizeof u);
  return u;
}

const char* can(std::uint8_t flag) {
  return flag ? "Can do" : "Cant do";
}

}  // namespace

// Besides filling `present`, this updates can_anti_aliasing, can_stencil and, in a window,
// display_mode. Anti-aliasing that is not supported switches the setting itself off, and a later
// call does not switch it on again.
void d3d_app::build_present_params() {
  can_anti_aliasing = gfx::check_multisample(anti_aliasing_samples) ? 1 : 0;
  if (!can_anti_aliasing) use_anti_aliasing = 0;

  // Starting from empty parameters matters because the flags are or-ed in below; a discard flag
  // from an earlier call would otherwise stay set.
  present = {};
  present.device_window = main_window;
  present.windowed = windowed != 0;
  present.enable_auto_depth_stencil = true;
  present.auto_depth_stencil_format = want_stencil ? gfx::format::d24x8 : gfx::format::d16;
  present.multisample = use_anti_aliasing ? anti_aliasing_samples : 0;
  if (windowed) {
    // A window takes the desktop's mode, which overwrites display_mode; the back buffer format
    // below is read from it. Full screen keeps the mode chosen before.
    os::desktop_mode(static_cast<int>(adapter), display_mode);
    const os::rect client = os::client_rect(main_window);
    // The clamp comes before the cast because a negative size would turn into a huge unsigned one:
    // -1 would become 4294967295.
    present.back_buffer_width = static_cast<std::uint32_t>(std::max(0, client.right));
    present.back_buffer_height = static_cast<std::uint32_t>(std::max(0, client.bottom));
    present.presentation_interval = gfx::present_interval_immediate;
  } else {
    present.back_buffer_width = static_cast<std::uint32_t>(std::max(0, display_mode.width));
    present.back_buffer_height = static_cast<std::uint32_t>(std::max(0, display_mode.height));
    present.fullscreen_refresh_rate =
        static_cast<std::uint32_t>(std::max(0, display_mode.refresh_rate));
    present.presentation_interval = gfx::present_interval_default;
  }
  present.back_buffer_format = static_cast<gfx::format>(display_mode.format);

  // Cleared first, so it stays 0 when stencil is not wanted or neither format is accepted. The
  // first accepted format wins, D24S8 before D24X4S4; failing both, the depth format chosen above
  // stands.
  can_stencil = 0;
  if (!want_stencil) return;
  for (const gfx::format f : {gfx::format::d24s8, gfx::format::d24x4s4}) {
    if (gfx::check_device_format(gfx::usage_depth_stencil, f) == os::s_ok) {
      present.auto_depth_stencil_format = f;
      present.flags |= gfx::present_flag_discard_depth_stencil;
      can_stencil = 1;
      return;
    }
  }
}

// In windowed mode the main window must exist already, because its client area gives the back
// buffer size.
bool d3d_app::create_device() {
  // The adapters are counted only while the flag is false, so another attempt after a failed
  // creation skips the count. With no adapter, nothing else is touched.
  if (!direct3d) direct3d = os::adapter_count() > 0;
  if (!direct3d) return false;
  build_present_params();
  const auto type = static_cast<gfx::device_type>(device_type);
  // What the device reports once (a shader pair that does not link) goes to the log.
  const gfx::log_sink log_line = [this](const std::string& line) { log("%s", line.c_str()); };
  // The GL device has no vertex-processing modes, and it is always safe for loader threads.
  if (!KS_CHECK(create_gfx_device(adapter, type, main_window, present, device, log_line))) {
    // Software vertex processing: the software renderer while the driver can still be chosen,
    // else the same device once more.
    behaviour_flags = os::behaviour_software;
    const gfx::device_type retry = gfx::driver_selectable() ? gfx::device_type::software : type;
    if (!KS_CHECK(create_gfx_device(adapter, retry, main_window, present, device, log_line))) {
      // The other methods take a non-null `device` as a usable one, so nothing may be left in it
      // after the second failure.
      device.reset();
      return false;
    }
  }
  read_caps();
  return true;
}

// The stencil and anti-aliasing lines of the report show what build_present_params found, so that
// has to run first, as it does in create_device.
void d3d_app::read_caps() {
  if (!device) return;
  caps = device->get_caps();
  can_table_fog = caps.table_fog;
  can_vertex_fog = caps.vertex_fog;
  can_bump_maps = caps.bump_env_map;
  // The smaller side counts, so that a square texture of this size fits: 4096 x 2048 gives 2048.
  max_texture_size = std::min(caps.max_texture_width, caps.max_texture_height);
  max_volume_size = caps.max_volume_extent;
  max_textures = caps.max_simultaneous_textures;
  max_stages = caps.max_texture_blend_stages;
  texture_memory_mb = caps.texture_memory_mb;
  can_volume_textures = caps.volume_textures;
  max_clip_planes = caps.max_user_clip_planes;
  max_active_lights = caps.max_active_lights;
  vertex_shader_version = caps.vertex_shader_major * 10 + caps.vertex_shader_minor;
  pixel_shader_version = caps.pixel_shader_major * 10 + caps.pixel_shader_minor;
  // Both versions must be above 1.0: a 1.1 pair gives 11 and 11 and passes, while 0 or 1.0 on
  // either side fails.
  can_shaders = vertex_shader_version > 10 && pixel_shader_version > 10;
  can_a8r8g8b8 = gfx::check_device_format(0, gfx::format::a8r8g8b8) == os::s_ok;
  can_v8u8 = gfx::check_device_format(0, gfx::format::v8u8) == os::s_ok;
  // 65535 is the highest index 16 bits can hold, so a larger limit means that 32-bit indices are
  // usable.
  can_index32 = caps.max_vertex_index > 65535u;

  const char* rule = "------------------------------------------------";
  log("%s", "");
  log("%s", rule);
  log("Adapter is %s", caps.adapter.c_str());
  log("Texture memory = %d MB", texture_memory_mb);
  log("%s", "");
  log("Max texture size = %d", max_texture_size);
  log("Max volume size = %d", max_volume_size);
  log("Max textures = %d", max_textures);
  log("Max stages = %d", max_stages);
  log("Max clip planes = %d", max_clip_planes);
  log("Max active lights = %d", max_active_lights);
  log("%s", "");
  log("Vertex Shader Version = %d", vertex_shader_version);
  log("Pixel Shader Version = %d", pixel_shader_version);
  log("%s", "");
  log("Adapter %s A8R8G8B8", can(can_a8r8g8b8));
  log("Adapter %s V8U8", can(can_v8u8));
  log("%s", "");
  log("Adapter %s VertexFog", can(can_vertex_fog));
  log("Adapter %s TableFog", can(can_table_fog));
  log("Adapter %s BumpMaps", can(can_bump_maps));
  log("Adapter %s Shaders", can(can_shaders));
  log("Adapter %s VolumeTex", can(can_volume_textures));
  log("Adapter %s ShadowVolume", can(can_stencil));
  log("Adapter %s 32BitIndexBuffers", can(can_index32));
  log("Adapter %s FullSceneAntiAliasing", can(can_anti_aliasing));
  log("%s", rule);
  log("%s", "");
  if (texture_memory_mb < volume_limit_memory_mb) max_volume_size = volume_limit;
}

// Having no device counts as success: changed settings are picked up when create_device builds the
// parameters.
bool d3d_app::reset_device() {
  if (!device) return true;
  build_present_params();
  return reset_and_restore();
}

// Unlike reset_device, this gives false without a device and keeps the present parameters as they
// are, apart from a window's back buffer size. After a failed reset the scene's objects stay
// released, and the next attempt calls on_lost_device again with no restore in between.
bool d3d_app::reset_and_restore() {
  if (!device) return false;
  proxie.on_lost_device();
  // A window's back buffer follows its client area; until it does the device asks for a reset.
  if (present.windowed) {
    const os::rect client = os::client_rect(main_window);
    present.back_buffer_width = static_cast<std::uint32_t>(std::max(0, client.right));
    present.back_buffer_height = static_cast<std::uint32_t>(std::max(0, client.bottom));
  }
  if (!KS_CHECK(device->reset(present))) return false;
  proxie.on_reset_device();
  return true;
}

// The device itself stays. The cache is emptied last, so a cached texture given back by an earlier
// step still finds its slot.
void d3d_app::release_device_objects() {
  // No texture, surface or shader may outlive the device that made it.
  user_interface.release();
  proxie.release_world_resources();
  proxie.release();
  release_all_textures();
}

void d3d_app::release_device() {
  release_device_objects();
  device.reset();
  // Makes the next create_device count the adapters afresh.
  direct3d = false;
}

bool d3d_app::recreate_device() {
  release_device();
  if (!create_device()) {
    // The quit message ends the message loop later, not here, so the caller still runs on with a
    // null device and has to heed the false result.
    os::post_quit_message(0);
    return false;
  }
  proxie.on_new_device();
  return true;
}

// The position is read afresh, but the size comes from work_width and work_height, so these must
// already be measured for the current adapter. A failed reset is only logged.
void d3d_app::apply_window_mode() {
  // Full screen is the device's: its reset takes the display mode and drops the frame. A window
  // leaves full screen before it takes the work area, so the reset sees its new size.
  if (windowed) {
    os::set_fullscreen(main_window, false);
    const os::rect work = os::work_area(static_cast<int>(adapter));
    os::set_window_rect(main_window, work.left, work.top, work_width, work_height);
  }
  os::show_window(main_window, os::show_mode::normal);
  reset_device();
}

// The measuring has to come before apply_window_mode, which sizes the window by its result.
void d3d_app::move_to_adapter() {
  os::move_to_display(main_window, static_cast<int>(adapter));
  measure_work_area();
  apply_window_mode();
}

void d3d_app::center_window() {
  os::display_mode desktop;
  os::desktop_mode(static_cast<int>(adapter), desktop);
  if (desktop.width == display_mode.width && desktop.height == display_mode.height) {
    os::set_window_rect(main_window, 0, 0, display_mode.width, display_mode.height);
    return;
  }
  // The frame counts on both sides, the caption once. For a 1280 x 720 mode with a frame of 8 and
  // a caption of 23, the window is 1296 x 759; on a 1920 x 1080 desktop it goes to (312, 160).
  const int w = display_mode.width + 2 * os::frame_width();
  const int h = display_mode.height + 2 * os::frame_width() + os::caption_height();
  // A window larger than the desktop keeps its top-left corner on it.
  os::set_window_rect(main_window, std::max(0, (desktop.width - w) / 2),
                      std::max(0, (desktop.height - h) / 2), w, h);
}

// The settings and fog values are read at the time of the call, so a change to them reaches the
// device only with the next call. `visibility` must not be zero, as the fog density divides by it.
void d3d_app::set_render_defaults(bool usual_cull) {
  if (!device) return;
  gfx::device& d = *device;
  using gfx::rs;
  using gfx::sampler_state;
  using gfx::tss;
  namespace v = gfx::value;
  for (std::uint32_t s = 0; s < gfx::max_samplers; ++s) {
    d.set_sampler_state(s, sampler_state::mag_filter, v::filter_linear);
    d.set_sampler_state(s, sampler_state::min_filter, v::filter_linear);
    if (use_mipmaps) {
      d.set_sampler_state(s, sampler_state::mip_filter, v::filter_linear);
      // The bias is added to the computed level: at -2.0, a surface due for level 3 samples level
      // 1, which is sharper.
      d.set_sampler_state(s, sampler_state::mip_lod_bias, float_bits(mip_lod_bias));
    } else {
      d.set_sampler_state(s, sampler_state::mip_filter, v::filter_none);
    }
  }
  d.set_render_state(rs::multisample_antialias, use_anti_aliasing);
  d.set_render_state(rs::shade_mode, 2);  // Gouraud
  d.set_render_state(rs::zenable, v::zb_true);
  d.set_render_state(rs::alpha_blend_enable, 1);
  // The new colour is weighted by its alpha and the old one by the rest: alpha 0.25 mixes a
  // quarter of the new with three quarters of the old.
  d.set_render_state(rs::src_blend, v::blend_src_alpha);
  d.set_render_state(rs::dest_blend, v::blend_inv_src_alpha);
  // Stage 0 multiplies the texture by the current colour, which at the first stage is the vertex's
  // diffuse colour.
  d.set_texture_stage_state(0, tss::color_op, v::top_modulate);
  d.set_texture_stage_state(0, tss::color_arg1, v::ta_texture);
  d.set_texture_stage_state(0, tss::color_arg2, v::ta_current);
  d.set_texture_stage_state(0, tss::alpha_op, v::top_modulate);
  d.set_texture_stage_state(0, tss::alpha_arg1, v::ta_texture);
  d.set_texture_stage_state(0, tss::alpha_arg2, v::ta_current);
  // A disabled colour stage ends the chain, so stages a multi-texture pass left on do not leak
  // into the next one.
  for (std::uint32_t stage = 1; stage <= 3; ++stage) {
    d.set_texture_stage_state(stage, tss::color_op, v::top_disable);
    d.set_texture_stage_state(stage, tss::alpha_op, v::top_disable);
  }
  // Pixels with alpha 0 are rejected before they write depth, so the clear parts of a texture do
  // not hide what is drawn behind them later.
  d.set_render_state(rs::alpha_test_enable, 1);
  d.set_render_state(rs::alpha_ref, 1);
  d.set_render_state(rs::alpha_func, v::cmp_greater_equal);
  d.set_render_state(rs::lighting, 1);
  d.set_render_state(rs::specular_enable, 0);
  d.set_render_state(rs::dither_enable, 1);
  d.set_render_state(rs::fog_enable, 1);
  d.set_render_state(rs::fog_table_mode, v::fog_exp);
  d.set_render_state(rs::fog_vertex_mode, v::fog_none);
  d.set_render_state(rs::fog_density, float_bits(fog_density_visibility / visibility));
  d.set_render_state(rs::fog_color, fog_color);
  d.set_render_state(rs::fill_mode, wireframe ? v::fill_wireframe : v::fill_solid);
  // Both modes are kept in members for passes that set culling themselves; they are always
  // opposites, so a mirrored view, which reverses the winding, can use the second.
  cull_mode = static_cast<std::int32_t>(usual_cull ? v::cull_ccw : v::cull_cw);
  mirror_cull_mode = static_cast<std::int32_t>(usual_cull ? v::cull_cw : v::cull_ccw);
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(cull_mode));
}

namespace {

// The shape all three helpers share: nothing when set, a checked creation, null on failure.
template <class T, class F>
bool create_once(d3d_app& a, T** out, F&& make, const char* file, int line) {
  if (!out) return false;
  // An existing object is kept whatever size or format is now asked for; to change either, the
  // caller must release it and null the pointer first.
  if (*out) return true;
  if (!a.device) return false;
  T* made = nullptr;
  // The caller's file and line are passed through so that the log points at the helper that
  // failed, not at this template. A null `out` or a missing device gives false without a log line.
  if (!a.check(make(*a.device, &made), file, line)) {
    if (made) made->release();
    return false;
  }
  *out = made;
  return true;
}

}  // namespace

bool d3d_app::create_render_to_surface(gfx::render_to_surface** out, std::uint32_t width,
                                       std::uint32_t height, gfx::format format) {
  // The object is made with a 16-bit depth buffer of its own kind, whatever colour format is asked
  // for.
  return create_once(
      *this, out,
      [&](gfx::device& d, gfx::render_to_surface** made) {
        return d.create_render_to_surface(width, height, format, true, gfx::format::d16, made);
      },
      __FILE__, __LINE__);
}

bool d3d_app::create_render_target(gfx::surface** out, std::uint32_t width, std::uint32_t height,
                                   gfx::format format) {
  return create_once(
      *this, out,
      [&](gfx::device& d, gfx::surface** made) {
        return d.create_render_target(width, height, format, 0, true, made);
      },
      __FILE__, __LINE__);
}

bool d3d_app::create_render_texture(gfx::texture** out, std::uint32_t width, std::uint32_t height,
                                    gfx::format format) {
  return create_once(
      *this, out,
      [&](gfx::device& d, gfx::texture** made) {
        // Render-target textures have to live in the default pool, whose resources do not survive
        // a device reset: they must be released before it and created again afterwards.
        return d.create_texture(width, height, 1, gfx::usage_render_target, format,
                                gfx::pool::default_pool, made);
      },
      __FILE__, __LINE__);
}
