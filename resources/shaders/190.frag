#version 330 core
// Shadowed visual surfaces: the texture (s0) lit per vertex, without the sun's light where the
// land shadow map (s1) holds a caster (alpha 1; the map is cleared to 0) at a nearer depth,
// faded out by pc0.w as the camera climbs; the detail texture (s2) breaks up the surface; fog
// towards white.
in vec2 v_texcoord0;
in vec3 v_lit;
in vec3 v_sun;
in vec4 v_shadow;
in float v_fog;
uniform vec4 pc[1];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
out vec4 o;
void main() {
  vec3 p = v_shadow.xyz / v_shadow.w;
  vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
  vec4 caster = texture(s1, uv);
  float shadowed = inside && caster.a > 0.5 && p.z - 0.002 > caster.r ? pc[0].w : 0.0;
  vec4 base = texture(s0, v_texcoord0);
  float detail = 0.75 + 0.5 * texture(s2, v_texcoord0 * 8.0).r;
  vec3 color = base.rgb * detail * (v_lit + v_sun * (1.0 - shadowed));
  o = vec4(mix(vec3(1.0), color, v_fog), base.a);
}
