#version 330 core
// The sea's pixels for waves and reflection: the mean of three bump samples bends the
// normal; the Fresnel factor (lookup green at the view's angle) blends the near colour into the
// far one, and the glint (lookup blue at the half vector) adds the light colour pc5.
// Samplers: s0 bump, s1 refraction, s2 reflection, s3 foam, s4 lookup, s5 foam mask.
// pc3 and pc4 the water and fog colours, pc6 the bump offsets, pc7 the shallow colour, pc17
// the camera in object space, pc20 toward the light.
in vec4 v_tc0;
in vec4 v_tc1;
in vec4 v_tc2;
in vec4 v_tc3;
in vec4 v_tc4;
uniform vec4 pc[21];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
out vec4 o_color;
void main() {
  vec2 bump = (texture(s0, v_tc3.zw).xy + texture(s0, v_tc4.xy).xy +
               texture(s0, v_tc4.zw).xy) / 3.0;
  vec3 n = normalize(v_tc2.xyz + vec3(pc[6].z * bump.x, 0.0, pc[6].z * bump.y));
  // The view from the camera, its y lowered by the distance lift: farther water is seen more
  // steeply, keeps its own colour, and the fog alone takes it to the horizon's.
  vec3 v = v_tc1.xyz - pc[17].xyz;
  v.y -= v_tc2.w;
  v = normalize(v);
  vec3 h = normalize(pc[20].xyz - v);
  float f = texture(s4, vec2(dot(-n, v), 0.5)).g;
  float g = texture(s4, vec2(dot(h, n), 0.5)).b;
  vec2 uv = vec2(v_tc0.x / (2.0 * v_tc0.w) + 0.5, -v_tc0.y / (2.0 * v_tc0.w) + 0.5);
  vec3 foam = clamp(texture(s5, uv).b + v_tc1.w, 0.0, 1.0) * texture(s3, v_tc3.xy).rgb;
  vec3 colour = mix(pc[3].rgb, texture(s2, uv + 0.25 * n.xz).rgb, f) + foam + pc[5].rgb * g;
  o_color = vec4(colour, 1.0);
}
