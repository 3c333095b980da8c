#version 330 core
// Heat plume puffs: the scene's second view (s1) where the puff lies, as opaque as the puff
// texture's (s0) alpha times the vertex alpha.
in vec4 v_diffuse;
in vec2 v_texcoord0;
in vec2 v_texcoord1;
uniform sampler2D s0;
uniform sampler2D s1;
out vec4 o;
void main() {
  vec4 t0 = texture(s0, v_texcoord0);
  vec4 t1 = texture(s1, v_texcoord1);
  o = vec4(t1.rgb, t0.a * v_diffuse.a);
}
