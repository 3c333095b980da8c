#version 330 core
// Terrain under the low fog layer, with the coordinates of its detail and shadow stages. Lit
// and textured as 160; t1 the dense texture (one repeat per 10 m, the class slice kept), t2 the
// position, t3.z the detail weight (1 near the camera, falling with distance), t3.xy the shadow
// map's coordinates from c20, c21 (world x light view x light projection, transposed). The fog
// is the thicker of the ray's part below the layer's top at the low visibility (c16.z) and the
// whole ray at the high visibility (c17.z). c7 = (layer top, camera altitude, their difference,
// the detail range).
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec3 a_texcoord0;
uniform vec4 c[24];
out vec4 v_diffuse;
out vec4 v_tc0;
out vec4 v_tc1;
out vec4 v_tc2;
out vec4 v_tc3;
out float v_fog;
void main() {
  vec4 p = vec4(a_position, 1.0);
  gl_Position = p * mat4(c[0], c[1], c[2], c[3]);
  float h = dot(p, c[13]);
  float d = max(0.0, dot(p, c[10]));
  // A colour output: saturated, as the fixed pipeline's lit colour is.
  v_diffuse = clamp(max(0.0, dot(a_normal, -c[4].xyz)) * c[5] + c[6], 0.0, 1.0);
  v_tc0 = vec4(a_texcoord0, 1.0);
  v_tc1 = vec4(a_position.x * 0.1, a_position.z * 0.1, a_texcoord0.z, 1.0);
  v_tc2 = p;
  vec2 shadow = vec2(dot(p, c[20]), dot(p, c[21])) * vec2(0.5, -0.5) + 0.5;
  v_tc3 = vec4(shadow, min(1.0, c[7].w / max(1e-3, d)), 1.0);
  float over = max(1e-3, abs(c[7].y - h));
  float fa = pow(c[16].w, -(d * min(max(c[7].x - h, c[7].z), over) / over) * c[16].z);
  float fb = pow(c[17].w, -d * c[17].z);
  v_fog = min(fa, fb);
}
