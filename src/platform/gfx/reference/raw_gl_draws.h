// Small textured draws with state changes written directly in GL, on whatever context is
// current: the yardstick the graphics device's own cost is measured against.
#pragma once

namespace platform::gfx::reference {

struct raw_gl_scene;

// Makes a 320 x 240 target, two textures, a quad and a program; null without a context.
raw_gl_scene* create_raw_gl_scene();
// `draws` quads, each with a new world matrix, alternating texture and blending; then waits
// for the GPU.
void draw_raw_gl(raw_gl_scene* s, int draws);
void destroy_raw_gl_scene(raw_gl_scene* s);

}  // namespace platform::gfx::reference
