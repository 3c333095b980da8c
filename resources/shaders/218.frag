#version 330 core
// Shadow-map depth: the light-space depth written into every channel of the shadow map.
in float v_depth;
out vec4 o;
void main() {
  o = vec4(v_depth, v_depth, v_depth, 1.0);
}
