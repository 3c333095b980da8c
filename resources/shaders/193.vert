#version 330 core
// Bump-mapped meshes: clip position from the transposed world x view x projection in c0..c3;
// world position and the world tangent frame for the per-pixel lighting; c4.x marks a textured
// subset; c12..c15 hold the world matrix transposed.
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_texcoord0;
layout(location = 15) in vec3 a_tangent;
layout(location = 4) in vec3 a_binormal;
uniform vec4 c[16];
out vec2 v_texcoord0;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_tangent;
out vec3 v_binormal;
out float v_textured;
void main() {
  mat4 world = mat4(c[12], c[13], c[14], c[15]);
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_world = (vec4(a_position, 1.0) * world).xyz;
  v_normal = (vec4(a_normal, 0.0) * world).xyz;
  // Meshes without a tangent frame get one at right angles to the normal.
  vec3 t = dot(a_tangent, a_tangent) > 1e-6 ? a_tangent : cross(a_normal, vec3(0.0, 0.0, 1.0));
  if (dot(t, t) < 1e-6) t = vec3(1.0, 0.0, 0.0);
  vec3 b = dot(a_binormal, a_binormal) > 1e-6 ? a_binormal : cross(a_normal, t);
  v_tangent = (vec4(t, 0.0) * world).xyz;
  v_binormal = (vec4(b, 0.0) * world).xyz;
  v_texcoord0 = a_texcoord0;
  v_textured = c[4].x;
}
