#version 330 core
// Heat plume puffs: the clip position from c0..c3 (rows of the transposed world x view x
// projection), kept at least 2 deep; the vertex colour and texture coordinate passed on; and
// the puff's place on the screen as the coordinate into the scene's second view.
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_diffuse;
layout(location = 7) in vec2 a_texcoord0;
uniform vec4 c[4];
out vec4 v_diffuse;
out vec2 v_texcoord0;
out vec2 v_texcoord1;
void main() {
  vec4 p = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  p.z = max(p.z, 2.0);
  gl_Position = p;
  v_diffuse = a_diffuse;
  v_texcoord0 = a_texcoord0;
  vec4 q = p / p.z;
  v_texcoord1 = vec2(0.5 * q.x + 0.5, -0.5 * q.y + 0.5);
}
