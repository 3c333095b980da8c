#version 330 core
// A painted overlay over the view: white becomes transparent, black opaque green.
in vec2 v_texcoord0;
uniform sampler2D s0;
out vec4 o;
void main() {
  float r = texture(s0, v_texcoord0).r;
  o = vec4(0.0, 2.0 * (1.0 - r), 0.0, 1.0 - r);
}
