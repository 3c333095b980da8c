#version 330 core
// Shadow-receiving scenery: clip position from c0..c3, c4.x textured mark, world normal from
// c12..c15, and the position in the scenery shadow map's clip space from c16..c19.
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_texcoord0;
uniform vec4 c[20];
out vec2 v_texcoord0;
out vec3 v_normal;
out vec4 v_shadow;
out float v_textured;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_shadow = vec4(a_position, 1.0) * mat4(c[16], c[17], c[18], c[19]);
  v_normal = (vec4(a_normal, 0.0) * mat4(c[12], c[13], c[14], c[15])).xyz;
  v_texcoord0 = a_texcoord0;
  v_textured = c[4].x;
}
