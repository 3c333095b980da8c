#version 330 core
// Caustics under water: clip position from c0..c3; world position and normal from c12..c15;
// the wave pattern's coordinates from the world x and z scaled by c4.x and moved by c4.yz.
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_texcoord0;
uniform vec4 c[16];
out vec2 v_texcoord0;
out vec2 v_caustics;
out vec3 v_world;
out vec3 v_normal;
void main() {
  mat4 world = mat4(c[12], c[13], c[14], c[15]);
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_world = (vec4(a_position, 1.0) * world).xyz;
  v_normal = (vec4(a_normal, 0.0) * world).xyz;
  v_caustics = v_world.xz * c[4].x + c[4].yz;
  v_texcoord0 = a_texcoord0;
}
