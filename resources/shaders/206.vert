#version 330 core
// Overlay quads: the position through the matrix in registers 0..3 (rows of the transposed
// world x view x projection); texture coordinate 0 passed on.
layout(location = 0) in vec3 a_position;
layout(location = 7) in vec2 a_texcoord0;
uniform vec4 c[4];
out vec2 v_texcoord0;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_texcoord0 = a_texcoord0;
}
