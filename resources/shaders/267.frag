#version 330 core
// Shadow-receiving scenery: the sun (pc4 direction, pc5 diffuse, pc6 ambient) lights the
// subset's colour (pc7) and texture (s0), without its direct light where the scenery shadow map
// (s1) holds a caster (alpha 1; the map is cleared to 0) at a nearer depth; beyond the map's edge
// nothing is shadowed.
in vec2 v_texcoord0;
in vec3 v_normal;
in vec4 v_shadow;
in float v_textured;
uniform vec4 pc[8];
uniform sampler2D s0;
uniform sampler2D s1;
out vec4 o;
void main() {
  vec3 p = v_shadow.xyz / v_shadow.w;
  vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
  vec4 caster = texture(s1, uv);
  float lit = !inside || caster.a < 0.5 || p.z - 0.002 <= caster.r ? 1.0 : 0.0;
  vec3 n = normalize(v_normal);
  vec3 light = pc[6].rgb + lit * pc[5].rgb * max(dot(n, -normalize(pc[4].xyz)), 0.0);
  vec4 base = mix(vec4(1.0), texture(s0, v_texcoord0), v_textured) * pc[7];
  o = vec4(base.rgb * light, base.a);
}
