#version 330 core
// Night vision: the green of the image between a dim and a bright green.
in vec2 v_texcoord0;
uniform sampler2D s0;
out vec4 o;
void main() {
  float g = texture(s0, v_texcoord0).g;
  o = g * vec4(0.5, 1.0, 0.5, 1.0) + (1.0 - g) * vec4(0.1, 0.2, 0.1, 0.5);
}
