#version 330 core
// Scan map: the height h spread over the colour bytes so that the 24 bits of red, green and
// blue read as one integer give h x 256.
in float v_height;
out vec4 o;
void main() {
  float h = v_height;
  o = vec4(fract(floor(floor(h) / 256.0) / 256.0), fract(floor(h) / 256.0), fract(h), 1.0);
}
