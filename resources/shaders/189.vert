#version 330 core
// Shadowed visual surfaces: clip position from c0..c3; the sun (c4 direction, c5 diffuse,
// c6 ambient) lights each vertex; the exponential fog of the air (c16.z) and, by the height
// band c7, of the far sky (c17.z) from the eye distance through world x view (c8..c11); the
// position in the land shadow map from c20..c23; c24..c27 place the normal in the world.
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec2 a_texcoord0;
uniform vec4 c[28];
out vec2 v_texcoord0;
out vec3 v_lit;
out vec3 v_sun;
out vec4 v_shadow;
out float v_fog;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  vec3 eye = (vec4(a_position, 1.0) * mat4(c[8], c[9], c[10], c[11])).xyz;
  vec3 n = normalize((vec4(a_normal, 0.0) * mat4(c[24], c[25], c[26], c[27])).xyz);
  float facing = max(dot(n, -normalize(c[4].xyz)), 0.0);
  v_lit = c[6].rgb;
  v_sun = c[5].rgb * facing;
  v_shadow = vec4(a_position, 1.0) * mat4(c[20], c[21], c[22], c[23]);
  // Thinner air above the fog layer: the camera's height over it (c7.z) blends the two rates.
  float above = clamp(-c[7].z / max(c[7].x, 1.0), 0.0, 1.0);
  float rate = mix(c[16].z, c[17].z, above);
  v_fog = exp(-length(eye) * rate);
  v_texcoord0 = a_texcoord0;
}
