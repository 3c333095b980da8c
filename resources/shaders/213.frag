#version 330 core
// Terrain under water, fogged per pixel: the view ray's path under water from t1 fades the class
// texture (volume sampler 0) into the water's colour pc2 at the rate pc3.z (pc3.w = e).
in vec4 v_diffuse;
in vec4 v_tc0;
in vec4 v_tc1;
uniform vec4 pc[4];
uniform sampler3D s0;
out vec4 o_color;
void main() {
  float path = v_tc1.y * v_tc1.z / max(1e-3, v_tc1.x);
  float f = pow(pc[3].w, -path * pc[3].z);
  vec4 texel = texture(s0, v_tc0.xyz);
  o_color = vec4(mix(pc[2].rgb, texel.rgb, f) * v_diffuse.rgb, v_diffuse.a);
}
