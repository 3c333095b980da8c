#version 330 core
// Scan map: the position through the matrix in registers 0..3 (rows of the transposed world x
// scan view x scan projection); the height to encode is the position's dot product with
// register 4, which the drawing code sets so that it is the height above the scan reference.
layout(location = 0) in vec3 a_position;
uniform vec4 c[5];
out float v_height;
void main() {
  vec4 p = vec4(a_position, 1.0);
  gl_Position = p * mat4(c[0], c[1], c[2], c[3]);
  v_height = dot(p, c[4]);
}
