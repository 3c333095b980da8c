// The raw GL form of the device benchmark's work: one program, a world matrix per draw, two
// textures and blending switched on every other draw, one quad per draw call.
#include "platform/gfx/reference/raw_gl_draws.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace platform::gfx::reference {

struct raw_gl_scene {
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint textures[2] = {};
  GLuint vao = 0, vbo = 0, program = 0;
  GLint world = -1;
};

namespace {

const char* vertex_source = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_diffuse;
layout(location = 7) in vec2 a_tc;
uniform mat4 u_world;
uniform mat4 u_view_projection;
out vec4 v_diffuse;
out vec2 v_tc;
void main() {
  gl_Position = u_view_projection * (u_world * vec4(a_position, 1.0));
  v_diffuse = a_diffuse;
  v_tc = a_tc;
})";

const char* fragment_source = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tc;
uniform sampler2D s0;
out vec4 o_color;
void main() { o_color = texture(s0, v_tc) * v_diffuse; })";

GLuint compile(GLenum kind, const char* text) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

raw_gl_scene* create_raw_gl_scene() {
  if (epoxy_gl_version() < 33) return nullptr;
  auto* s = new raw_gl_scene();
  glGenFramebuffers(1, &s->fbo);
  glGenTextures(1, &s->color);
  glBindTexture(GL_TEXTURE_2D, s->color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 320, 240, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &s->depth);
  glBindRenderbuffer(GL_RENDERBUFFER, s->depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 320, 240);
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depth);
  const std::uint32_t texels[2][16] = {{}, {}};
  glGenTextures(2, s->textures);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, s->textures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  struct vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
  };
  const vertex quad[4] = {{-0.02f, 0.02f, 0, 0xFFFFFFFF, 0, 0},
                          {0.02f, 0.02f, 0, 0xFFFFFFFF, 1, 0},
                          {-0.02f, -0.02f, 0, 0xFFFFFFFF, 0, 1},
                          {0.02f, -0.02f, 0, 0xFFFFFFFF, 1, 1}};
  glGenVertexArrays(1, &s->vao);
  glBindVertexArray(s->vao);
  glGenBuffers(1, &s->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vertex), nullptr);
  glVertexAttribPointer(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(vertex),
                        reinterpret_cast<void*>(12));
  glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, sizeof(vertex), reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(5);
  glEnableVertexAttribArray(7);
  s->program = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex_source);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source);
  glAttachShader(s->program, vs);
  glAttachShader(s->program, fs);
  glLinkProgram(s->program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glUseProgram(s->program);
  s->world = glGetUniformLocation(s->program, "u_world");
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glUniformMatrix4fv(glGetUniformLocation(s->program, "u_view_projection"), 1, GL_FALSE, identity);
  glUniform1i(glGetUniformLocation(s->program, "s0"), 0);
  return s;
}

void draw_raw_gl(raw_gl_scene* s, int draws) {
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  glViewport(0, 0, 320, 240);
  glBindVertexArray(s->vao);
  glUseProgram(s->program);
  glActiveTexture(GL_TEXTURE0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};
  for (int i = 0; i < draws; ++i) {
    world[12] = static_cast<float>(i % 100) * 0.02f - 1.0f;
    world[13] = static_cast<float>(i / 100 % 100) * 0.02f - 1.0f;
    glUniformMatrix4fv(s->world, 1, GL_FALSE, world);
    glBindTexture(GL_TEXTURE_2D, s->textures[i & 1]);
    if (i & 1)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glFinish();
}

void destroy_raw_gl_scene(raw_gl_scene* s) {
  if (!s) return;
  glDeleteProgram(s->program);
  glDeleteBuffers(1, &s->vbo);
  glDeleteVertexArrays(1, &s->vao);
  glDeleteTextures(2, s->textures);
  glDeleteTextures(1, &s->color);
  glDeleteRenderbuffers(1, &s->depth);
  glDeleteFramebuffers(1, &s->fbo);
  delete s;
}

}  // namespace platform::gfx::reference
