#version 330 core
// Terrain near the camera: the dense detail texture (s1) blended over the class texture (s0) by
// the detail weight t3.z, both volume textures, lit by the vertex colour.
in vec4 v_diffuse;
in vec4 v_tc0;
in vec4 v_tc1;
in vec4 v_tc3;
uniform sampler3D s0;
uniform sampler3D s1;
out vec4 o_color;
void main() {
  vec4 near = texture(s1, v_tc1.xyz);
  vec4 far = texture(s0, v_tc0.xyz);
  o_color = (v_tc3.z * near + (1.0 - v_tc3.z) * far) * v_diffuse;
}
