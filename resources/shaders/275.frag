#version 330 core
// Caustics under water: the sun (pc4 direction, pc5 diffuse, pc6 ambient) lights the subset
// (pc7, texture s0) and adds the moving light pattern of the waves (s1), both fading with the
// depth below the water level pc8.x at the rate pc8.z into the underwater colour pc3.
in vec2 v_texcoord0;
in vec2 v_caustics;
in vec3 v_world;
in vec3 v_normal;
uniform vec4 pc[9];
uniform sampler2D s0;
uniform sampler2D s1;
out vec4 o;
void main() {
  vec3 n = normalize(v_normal);
  float facing = max(dot(n, -normalize(pc[4].xyz)), 0.0);
  float depth = max(pc[8].x - v_world.y, 0.0);
  float reach = exp(-depth * pc[8].z);
  vec3 light = pc[6].rgb + pc[5].rgb * facing * reach;
  vec3 pattern = texture(s1, v_caustics).rgb * pc[5].rgb * facing * reach;
  vec4 base = texture(s0, v_texcoord0) * pc[7];
  o = vec4(mix(pc[3].rgb, base.rgb * light + pattern, reach), base.a);
}
