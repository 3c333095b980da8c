#version 330 core
// Shadow-map depth: the position through the transposed world x light view x light projection
// in c0..c3; the depth goes on to the pixel stage.
layout(location = 0) in vec3 a_position;
uniform vec4 c[4];
out float v_depth;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_depth = gl_Position.z / gl_Position.w;
}
