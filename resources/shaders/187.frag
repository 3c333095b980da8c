#version 330 core
// Vegetation billboards under the shadow map: the texel (s0) times the vertex colour, darkened
// by up to 0.65 where the shadow map (s1) holds alpha, weighted by the shadow weight (v_tc2.z).
// pc0.x is 1 with a texture bound, pc0.y with a shadow map.
in vec4 v_diffuse;
in vec4 v_tc0;
in vec4 v_tc2;
uniform vec4 pc[1];
uniform sampler2D s0;
uniform sampler2D s1;
out vec4 o_color;
void main() {
  vec4 texel = pc[0].x > 0.5 ? texture(s0, v_tc0.xy) : vec4(1.0);
  float shadow = pc[0].y > 0.5 ? texture(s1, v_tc2.xy).a : 0.0;
  float dark = 1.0 - 0.65 * clamp(clamp(10.0 * v_tc2.z, 0.0, 1.0) * shadow, 0.0, 1.0);
  o_color = vec4(texel.rgb * v_diffuse.rgb * dark, texel.a * v_diffuse.a);
}
