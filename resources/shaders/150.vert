#version 330 core
// The wave mesh of the sea (also its programs 151, 154 and 156). c0..c3 world x view x
// projection and c4..c7 world x view, transposed; c8 = (2 / patch, 1 / patch, bump drift, foam
// scale); c10.z the fog density; c22.w the lift per metre of view depth. Passes on the clip
// position, the object position with the vertex foam, the normal with the distance lift, the
// foam coordinate with the first bump coordinate, and the other two bump coordinates.
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_texcoord0;
layout(location = 8) in vec2 a_texcoord1;
uniform vec4 c[23];
out vec4 v_tc0;
out vec4 v_tc1;
out vec4 v_tc2;
out vec4 v_tc3;
out vec4 v_tc4;
out float v_fog;
void main() {
  vec4 p = vec4(a_position, 1.0);
  vec4 clip = p * mat4(c[0], c[1], c[2], c[3]);
  gl_Position = clip;
  float depth = dot(p, c[6]);
  v_fog = exp(-depth * c[10].z);
  v_tc0 = clip;
  v_tc1 = vec4(a_position, a_texcoord1.x * c[8].w);
  v_tc2 = vec4(a_normal, depth * c[22].w);
  v_tc3 = vec4(0.5 * a_texcoord0, 0.5 * a_texcoord0 + c[8].zw);
  v_tc4 = vec4(a_texcoord0 - c[8].zw, 2.0 * a_texcoord0 + c[8].zw);
}
