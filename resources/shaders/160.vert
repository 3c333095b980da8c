#version 330 core
// Terrain seen through the water surface: the sun's light per vertex, the class texture's
// coordinate, and the fog of the part of the view ray that lies under water. c0..c3 world x view
// x projection, c8..c11 world x view (transposed), c12..c15 world as stored; c4 the sun's
// direction, c5 and c6 the light's diffuse and ambient; c7 = (sea level, camera altitude);
// c16.z the fog rate, c16.w = e. t1 = (height of the camera over the point, view depth, water
// depth of the point) for the underwater pixel stage.
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec3 a_normal;
layout(location = 7) in vec3 a_texcoord0;
uniform vec4 c[17];
out vec4 v_diffuse;
out vec4 v_tc0;
out vec4 v_tc1;
out float v_fog;
void main() {
  vec4 p = vec4(a_position, 1.0);
  gl_Position = p * mat4(c[0], c[1], c[2], c[3]);
  float h = dot(p, c[13]);
  float depth = dot(p, c[10]);
  // A colour output: saturated, as the fixed pipeline's lit colour is.
  v_diffuse = clamp(max(0.0, dot(a_normal, -c[4].xyz)) * c[5] + c[6], 0.0, 1.0);
  v_tc0 = vec4(a_texcoord0, 1.0);
  float over = max(1e-3, abs(c[7].y - h));
  float water = max(0.0, c[7].x - h);
  v_tc1 = vec4(over, depth, water, 1.0);
  v_fog = pow(c[16].w, -(depth * water / over) * c[16].z);
}
