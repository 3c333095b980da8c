#version 330 core
// Shadow-receiving vehicles: bump lighting with reflection (as the bump path), where the sun's
// direct light is taken away wherever the vehicle shadow map (s3) holds a nearer depth. Outside
// the map the border is white: lit.
in vec2 v_texcoord0;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_tangent;
in vec3 v_binormal;
in vec4 v_shadow;
in float v_textured;
uniform vec4 pc[9];
uniform sampler2D s0;
uniform sampler2D s1;
uniform samplerCube s2;
uniform sampler2D s3;
out vec4 o;
void main() {
  vec3 p = v_shadow.xyz / v_shadow.w;
  vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  float lit = p.z - 0.002 <= texture(s3, uv).r ? 1.0 : 0.0;
  vec3 bump = texture(s1, v_texcoord0).rgb * 2.0 - 1.0;
  vec3 n = normalize(normalize(v_normal) +
                     pc[2].x * (bump.x * normalize(v_tangent) + bump.y * normalize(v_binormal)));
  vec3 to_sun = -normalize(pc[4].xyz);
  vec3 light = pc[6].rgb + lit * pc[5].rgb * max(dot(n, to_sun), 0.0);
  vec4 base = mix(vec4(1.0), texture(s0, v_texcoord0), v_textured) * pc[7];
  vec3 view = normalize(v_world - pc[8].xyz);
  vec3 reflected = texture(s2, reflect(view, n)).rgb;
  o = vec4(mix(base.rgb * light, reflected, clamp(pc[2].y, 0.0, 1.0)), base.a);
}
