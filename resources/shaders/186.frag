#version 330 core
// As the detail stage, darkened where the shadow map (s2) holds a shadow: by up to 0.65 under
// full shadow alpha, faded out with the detail weight.
in vec4 v_diffuse;
in vec4 v_tc0;
in vec4 v_tc1;
in vec4 v_tc3;
uniform sampler3D s0;
uniform sampler3D s1;
uniform sampler2D s2;
out vec4 o_color;
void main() {
  vec4 near = texture(s1, v_tc1.xyz);
  vec4 far = texture(s0, v_tc0.xyz);
  float shade = 1.0 - 0.65 * clamp(clamp(10.0 * v_tc3.z, 0.0, 1.0) * texture(s2, v_tc3.xy).a,
                                   0.0, 1.0);
  vec4 color = (v_tc3.z * near + (1.0 - v_tc3.z) * far) * v_diffuse * shade;
  o_color = vec4(color.rgb, v_diffuse.a);
}
