#version 330 core
// Vegetation billboards under the shadow map: c12..c15 place the quad (the camera's turn, the
// lean in its up axis, the instance position in the w column) and c0..c3 = (view x projection)
// transposed take it to the clip position. The colour is the vertex colour times the sun's
// diffuse green (c5.y); its alpha fades with the squared distance from the camera (c7.xyz) at
// the rate c8.x. The shadow weight c7.w / distance falls as the camera climbs; the fog factor is
// e^(-distance x c16.z); the shadow map coordinates come from c20, c21.
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_diffuse;
layout(location = 7) in vec2 a_texcoord0;
uniform vec4 c[24];
out vec4 v_diffuse;
out vec4 v_tc0;
out vec4 v_tc2;
out float v_fog;
void main() {
  vec4 p = vec4(a_position, 1.0) * mat4(c[12], c[13], c[14], c[15]);
  p.w = 1.0;
  gl_Position = p * mat4(c[0], c[1], c[2], c[3]);
  vec3 t = vec3(c[12].w, c[13].w, c[14].w);
  float d = length(c[7].xyz - t);
  v_diffuse = vec4(a_diffuse.rgb * c[5].y, 1.0 - d * d * c[8].x);
  v_tc0 = vec4(a_texcoord0, 0.0, 1.0);
  vec2 s = vec2(dot(p, c[20]), dot(p, c[21])) * vec2(0.5, -0.5) + 0.5;
  v_tc2 = vec4(s, c[7].w / max(d, 1e-3), 1.0);
  v_fog = pow(c[16].w, -d * c[16].z);
}
