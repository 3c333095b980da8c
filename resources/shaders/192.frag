#version 330 core
// Bump lighting with reflection: the normal map (s1) tilts the surface normal by the bump
// strength (pc2.x); the sun (direction pc4, diffuse pc5, ambient pc6) lights the subset's colour
// (pc7) and texture (s0); the reflection cube map (s2) is mixed in by pc2.y, seen from the
// camera position pc8.
in vec2 v_texcoord0;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_tangent;
in vec3 v_binormal;
in float v_textured;
uniform vec4 pc[9];
uniform sampler2D s0;
uniform sampler2D s1;
uniform samplerCube s2;
out vec4 o;
void main() {
  vec3 bump = texture(s1, v_texcoord0).rgb * 2.0 - 1.0;
  vec3 n = normalize(normalize(v_normal) +
                     pc[2].x * (bump.x * normalize(v_tangent) + bump.y * normalize(v_binormal)));
  vec3 to_sun = -normalize(pc[4].xyz);
  vec3 light = pc[6].rgb + pc[5].rgb * max(dot(n, to_sun), 0.0);
  vec4 base = mix(vec4(1.0), texture(s0, v_texcoord0), v_textured) * pc[7];
  vec3 view = normalize(v_world - pc[8].xyz);
  vec3 reflected = texture(s2, reflect(view, n)).rgb;
  float shine = pow(max(dot(reflect(-to_sun, n), -view), 0.0), 16.0);
  vec3 color = mix(base.rgb * light, reflected, clamp(pc[2].y, 0.0, 1.0)) + pc[5].rgb * shine * 0.25;
  o = vec4(color, base.a);
}
