#version 330 core
// The flat cover of the sea (also its programs 162, 167 and 168): the terrain's triangles below
// the sea level flattened onto the sea plane, shaded by their depth below c22.z (the sea level)
// over c22.x; the bump coordinates come from the position. Constants and outputs as the wave
// mesh's, with the depth shade in place of the foam.
layout(location = 0) in vec3 a_position;
uniform vec4 c[23];
out vec4 v_tc0;
out vec4 v_tc1;
out vec4 v_tc2;
out vec4 v_tc3;
out vec4 v_tc4;
out float v_fog;
void main() {
  // A weight between the water and the shallow colour: 1 at the sea level, 0 from a fifth of the
  // underwater visibility down.
  float shade = clamp((a_position.y - c[22].z) * c[22].x + 1.0, 0.0, 1.0);
  vec4 p = vec4(a_position.x, 0.0, a_position.z, 1.0);
  vec4 clip = p * mat4(c[0], c[1], c[2], c[3]);
  gl_Position = clip;
  float depth = dot(p, c[6]);
  v_fog = exp(-depth * c[10].z);
  vec2 q = vec2(a_position.x * c[8].x, a_position.z * c[8].y);
  v_tc0 = clip;
  v_tc1 = vec4(p.xyz, shade);
  v_tc2 = vec4(0.0, 1.0, 0.0, depth * c[22].w);
  v_tc3 = vec4(0.0, 0.0, q + c[8].zw);
  v_tc4 = vec4(2.0 * q - c[8].zw, 4.0 * q + c[8].zw);
}
