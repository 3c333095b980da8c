#version 330 core
// The sky dome seen from inside the low fog layer: the clip position from c0..c3 and the vertex
// colour passed on, with the fog factor of the path from the eye to the vertex. The path's part
// below the layer's top sees through the layer's air (rate c16.z), the rest through the clear
// air above it (rate c17.z). c7 = (top of the layer, the camera's altitude, their difference,
// the camera's world height); c8..c11 world x view and c12..c15 world, transposed; c16.w = e.
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_diffuse;
uniform vec4 c[18];
out vec4 v_diffuse;
out float v_fog;
void main() {
  vec4 p = vec4(a_position, 1.0);
  gl_Position = p * mat4(c[0], c[1], c[2], c[3]);
  float distance = length((p * mat4(c[8], c[9], c[10], c[11])).xyz);
  float height = (p * mat4(c[12], c[13], c[14], c[15])).y - c[7].w + c[7].y;
  float low = min(height, c[7].y), high = max(height, c[7].y);
  float inside = high - low > 1.0 ? clamp((c[7].x - low) / (high - low), 0.0, 1.0)
                                  : (low < c[7].x ? 1.0 : 0.0);
  float rate = mix(c[17].z, c[16].z, inside);
  v_fog = pow(c[16].w, -distance * rate);
  v_diffuse = a_diffuse;
}
