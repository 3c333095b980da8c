// The fixed-function pipeline as generated GLSL: a vertex stage per vertex_key and a pixel
// stage per pixel_key, each holding only what its key switches on (vertex blending, lights of
// the enabled kinds, vertex fog, texture coordinate generation and transforms, the texture
// stages), and the epilogues the device links around every stage: the alpha test and fog
// after the pixel stage, output defaults and clip distances after a vertex shader.
#include <string>

#include "platform/gfx/device_local.h"

namespace platform::gfx {

namespace {

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

// Every vertex_key shares these declarations; uniforms that a generated stage does not use become
// inactive at link time. The attribute locations must agree with those bind_vertices enables.
// Texture coordinate inputs are missing here because vertex_stage_source adds only as many as the
// key counts.
const char* vertex_header = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_weights;
layout(location = 3) in vec3 a_normal;
layout(location = 4) in float a_psize;
layout(location = 5) in vec4 a_diffuse;
layout(location = 6) in vec4 a_specular;
uniform mat4 u_world[4];
uniform mat4 u_view;
uniform mat4 u_projection;
uniform mat3 u_normal[4];
uniform vec4 u_light_position[8];
uniform vec4 u_light_direction[8];
uniform vec4 u_light_diffuse[8];
uniform vec4 u_light_specular[8];
uniform vec4 u_light_ambient[8];
uniform vec4 u_light_attenuation[8];
uniform vec4 u_light_spot[8];
uniform vec4 u_material_diffuse;
uniform vec4 u_material_ambient;
uniform vec4 u_material_specular;
uniform vec4 u_material_emissive;
uniform float u_material_power;
uniform vec4 u_global_ambient;
uniform vec3 u_fog;
uniform vec4 u_viewport;
uniform vec3 u_point;
uniform vec3 u_point_scale;
uniform mat4 u_texture_matrix[8];
uniform vec4 u_clip_plane[6];
out vec4 v_diffuse;
out vec4 v_specular;
out float v_fog;
out vec4 v_tc0, v_tc1, v_tc2, v_tc3, v_tc4, v_tc5, v_tc6, v_tc7;
out float gl_ClipDistance[6];
)";

// The fog factor (1: no fog) of a distance, for fog modes 1 exp, 2 exp2, 3 linear.
std::string fog_factor(std::uint64_t mode, const char* d) {
  // The distance is GLSL text spliced into the formula, so it is bracketed. u_fog holds start, end
  // and density: linear fog from 10 to 50 at distance 20 gives (50 - 20) / (50 - 10) = 0.75. The
  // result can leave 0..1; pixel_epilogue_source clamps it.
  const std::string ds = d;
  switch (mode) {
    case value::fog_exp:
      return "exp(-(" + ds + ") * u_fog.z)";
    case value::fog_exp2:
      return "exp(-pow((" + ds + ") * u_fog.z, 2.0))";
    case value::fog_linear:
      return "(u_fog.y - (" + ds + ")) / (u_fog.y - u_fog.x)";
    default:
      return "1.0";
  }
}

std::string material_source(std::uint64_t src, const char* material) {
  if (src == value::mcs_color1) return "a_diffuse";
  if (src == value::mcs_color2) return "a_specular";
  return material;
}

}  // namespace

// Builds a complete vertex shader with its own main, unlike pixel_stage_source. Both position
// branches must declare ep and n and write gl_Position and the clip distances, because the
// lighting, fog, point size and texture coordinate code appended after them reads ep and n
// whichever branch ran.
std::string vertex_stage_source(const vertex_key& k) {
  const std::uint64_t g = k.general;
  std::string s = vertex_header;
  const int texcoords = static_cast<int>(bits(g, key::texcoords, 4));
  for (int i = 0; i < texcoords; ++i) {
    s += "layout(location = " + num(attribute::texcoord0 + i) + ") in vec4 a_tc" + num(i) + ";\n";
  }
  s += "void main() {\n";
  const bool rhw = bits(g, key::rhw, 1);
  const bool normal = bits(g, key::normal, 1);
  // a_position.w holds the reciprocal of w. Multiplying by w again cancels the divide GL performs,
  // which keeps the screen position while attributes are interpolated with perspective. In a
  // viewport 640 wide starting at 0, x = 319.5 maps to ndc 0. ep.z is set to w so that vertex fog
  // still has a depth, and the clip distances of 1 switch the user planes off.
  if (rhw) {
    // Screen positions with pixel centres on whole numbers, as the pipeline defines them.
    s += "  float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
         "  vec2 ndc = vec2((a_position.x + 0.5 - u_viewport.x) / u_viewport.z * 2.0 - 1.0,\n"
         "                  1.0 - (a_position.y + 0.5 - u_viewport.y) / u_viewport.w * 2.0);\n"
         "  gl_Position = vec4(ndc * w, a_position.z * w, w);\n"
         "  vec4 ep = vec4(0.0, 0.0, w, 1.0);\n"
         "  vec3 n = vec3(0.0, 0.0, -1.0);\n"
         "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = 1.0;\n";
  } else {
    const int blend = static_cast<int>(bits(g, key::vertex_blend, 2));
    s += "  vec4 p = vec4(a_position.xyz, 1.0);\n";
    if (blend == 0) {
      s += "  vec4 wp = u_world[0] * p;\n";
      s += normal ? "  vec3 n = u_normal[0] * a_normal;\n" : "  vec3 n = vec3(0.0);\n";
    } else {
      // blend weights give blend + 1 matrices; the last weight makes the sum one.
      s += "  float wsum = 0.0;\n  vec4 wp = vec4(0.0);\n  vec3 n = vec3(0.0);\n";
      // wi has to be taken before wsum grows, since the last matrix gets what the others left:
      // weights 0.5 and 0.3 with blend 2 give the third matrix 0.2. The 2-bit field allows at most
      // blend 3, which uses all four u_world matrices.
      for (int i = 0; i <= blend; ++i) {
        const std::string w = i < blend ? "a_weights[" + num(i) + "]" : "(1.0 - wsum)";
        s += "  { float wi = " + w + "; wsum += wi; wp += wi * (u_world[" + num(i) + "] * p);";
        if (normal) s += " n += wi * (u_normal[" + num(i) + "] * a_normal);";
        s += " }\n";
      }
      if (!normal) s += "  n = vec3(0.0);\n";
    }
    // The user planes are tested against the world position, so u_clip_plane is in world space.
    // vertex_epilogue_source tests gl_Position instead and takes its planes in clip space.
    s += "  vec4 ep = u_view * wp;\n"
         "  gl_Position = u_projection * ep;\n"
         "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(wp, u_clip_plane[i]);\n";
    if (bits(g, key::normalize, 1)) s += "  n = normalize(n);\n";
  }

  if (bits(g, key::lighting, 1)) {
    // Each material colour comes from a vertex colour or from its uniform, as the key says. The
    // choice is made while generating, so the shader has no branch for it.
    const std::string md = material_source(bits(g, key::diffuse_source, 2), "u_material_diffuse");
    const std::string ma = material_source(bits(g, key::ambient_source, 2), "u_material_ambient");
    const std::string ms = material_source(bits(g, key::specular_source, 2), "u_material_specular");
    const std::string me = material_source(bits(g, key::emissive_source, 2), "u_material_emissive");
    const bool specular = bits(g, key::specular_enable, 1);
    s += "  vec4 md = " + md + ";\n  vec4 ma = " + ma + ";\n  vec4 ms = " + ms +
         ";\n  vec4 me = " + me + ";\n";
    // V points from the vertex to the eye, which sits at the origin of eye space looking along +z.
    // Without a local viewer, one fixed direction serves all vertices.
    s += bits(g, key::local_viewer, 1) ? "  vec3 V = -normalize(ep.xyz);\n"
                                       : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    // amb starts from the global ambient so that the material ambient multiplies the sum of it and
    // the ambient of the lights once, at the end.
    s += "  vec3 amb = u_global_ambient.rgb;\n  vec3 dif = vec3(0.0);\n  vec3 spe = vec3(0.0);\n";
    const int lights = static_cast<int>(bits(g, key::light_count, 4));
    for (int i = 0; i < lights; ++i) {
      // Light types are packed two bits each, so light 3 is in bits 6 and 7. Light uniforms are
      // indexed by this same i and must be uploaded in the key's order.
      const std::uint64_t type = bits(k.lights, 2 * i, 2);
      const std::string I = num(i);
      // Each light gets its own block, which lets the names L, att, d and k repeat.
      s += "  {\n    vec3 L; float att = 1.0;\n";
      if (type == static_cast<std::uint64_t>(light_type::directional)) {
        s += "    L = -normalize(u_light_direction[" + I + "].xyz);\n";
      } else {
        // Light positions are subtracted from ep, so they must be given in eye space. k.w is the
        // range, beyond which the light adds nothing; k.x, k.y and k.z are the constant, linear
        // and quadratic terms. With 1, 0.1 and 0 a distance of 10 gives 1 / (1 + 1) = 0.5. The max
        // calls prevent a division by zero.
        s +=
            "    vec3 d = u_light_position[" + I +
            "].xyz - ep.xyz;\n"
            "    float dist = length(d);\n"
            "    L = d / max(dist, 1e-6);\n"
            "    vec4 k = u_light_attenuation[" +
            I +
            "];\n"
            "    att = dist > k.w ? 0.0 : 1.0 / max(k.x + k.y * dist + k.z * dist * dist, 1e-6);\n";
        if (type == static_cast<std::uint64_t>(light_type::spot)) {
          // rho is the cosine of the angle between the spot axis and the direction from light to
          // vertex. sp.x and sp.y are the cosines of the inner and outer cone: full light above
          // the first, none at or below the second. With 0.9 and 0.7, a rho of 0.8 gives 0.5
          // raised to the falloff sp.z.
          s += "    float rho = dot(normalize(u_light_direction[" + I +
               "].xyz), -L);\n"
               "    vec4 sp = u_light_spot[" +
               I +
               "];\n"
               "    att *= rho > sp.x ? 1.0 : rho <= sp.y ? 0.0 :\n"
               "           pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0), sp.z);\n";
        }
      }
      // Ambient light is attenuated but not scaled by ndl, so it also reaches surfaces turned away
      // from the light.
      s += "    float ndl = max(dot(n, L), 0.0);\n"
           "    amb += u_light_ambient[" +
           I +
           "].rgb * att;\n"
           "    dif += u_light_diffuse[" +
           I + "].rgb * ndl * att;\n";
      if (specular) {
        // The highlight uses the half vector of L and V. The test on ndl keeps it off surfaces
        // that face away from the light, where the half vector alone could still give a value
        // above 0.
        s += "    if (ndl > 0.0) spe += u_light_specular[" + I +
             "].rgb * pow(max(dot(n, normalize(L + V)), 0.0), u_material_power) * att;\n";
      }
      s += "  }\n";
    }
    // Colours are clamped per vertex, before interpolation. Lighting replaces only the specular
    // rgb; its alpha is passed on from the vertex.
    s += "  v_diffuse = vec4(clamp(me.rgb + ma.rgb * amb + md.rgb * dif, 0.0, 1.0), md.a);\n"
         "  v_specular = vec4(clamp(ms.rgb * spe, 0.0, 1.0), a_specular.a);\n";
  } else {
    s += "  v_diffuse = a_diffuse;\n  v_specular = a_specular;\n";
  }

  // Vertex fog from the eye depth; without a vertex fog mode the vertex brings its own factor
  // in the specular alpha.
  const std::uint64_t vertex_fog = bits(g, key::fog_vertex, 2);
  s += vertex_fog ? "  v_fog = " + fog_factor(vertex_fog, "ep.z") + ";\n"
                  : "  v_fog = a_specular.a;\n";

  // Point size, scaled by distance when asked.
  s += "  float size = " + std::string(bits(g, key::psize, 1) ? "a_psize" : "u_point.x") + ";\n";
  // With scaling on, the size is a fraction of the viewport height: 0.1 in a viewport 480 high
  // with factors 1, 0, 0 gives 48 pixels. The max keeps the divisor above zero.
  if (bits(g, key::point_scale, 1)) {
    s += "  float pd = length(ep.xyz);\n"
         "  size = u_viewport.w * size * sqrt(1.0 / max(u_point_scale.x + u_point_scale.y * pd +"
         " u_point_scale.z * pd * pd, 1e-6));\n";
  }
  // u_point holds size, minimum and maximum. GLSL leaves clamp undefined when the minimum exceeds
  // the maximum, so the upper bound is raised to the minimum if needed.
  s += "  gl_PointSize = clamp(size, u_point.y, max(u_point.y, u_point.z));\n";

  for (int i = 0; i < max_texture_stages; ++i) {
    const std::uint64_t st = k.coords[i];
    const std::uint64_t set = bits(st, coord::set, 3), gen = bits(st, coord::gen, 3);
    const std::string I = num(i);
    // Every v_tc output is written, even for a stage without coordinates, because a pixel stage
    // reading an unwritten output would get an undefined value.
    if (!bits(st, coord::made, 1)) {
      s += "  v_tc" + I + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
      continue;
    }
    std::string tc;
    if (gen == 1 && !rhw)
      tc = "vec4(n, 1.0)";
    else if (gen == 2 && !rhw)
      tc = "vec4(ep.xyz, 1.0)";
    else if (gen == 3 && !rhw) {
      // The incoming view ray is the opposite of V in the lighting code: from the eye to the
      // vertex with a local viewer, straight along +z without one.
      tc = bits(g, key::local_viewer, 1) ? "vec4(reflect(normalize(ep.xyz), n), 1.0)"
                                         : "vec4(reflect(vec3(0.0, 0.0, 1.0), n), 1.0)";
    } else if (gen == 4 && !rhw)
      tc = "vec4(n.xy * 0.5 + 0.5, 0.0, 1.0)";
    else if (set < static_cast<std::uint64_t>(texcoords)) {
      // Missing components as the texture transform expects: (u, v, 1, 0) for two.
      const std::string a = "a_tc" + num(set);
      // The key stores the component count less one in two bits per set, so that 1 to 4 fit. In
      // the two-component form the 1 in third place lets the third matrix column act as a
      // translation: u = 0.25 with 0.5 in that column becomes 0.75.
      switch (bits(g, key::texcoord_sizes + 2 * static_cast<int>(set), 2) + 1) {
        case 1:
          tc = "vec4(" + a + ".x, 0.0, 1.0, 0.0)";
          break;
        case 2:
          tc = "vec4(" + a + ".xy, 1.0, 0.0)";
          break;
        case 3:
          tc = "vec4(" + a + ".xyz, 1.0)";
          break;
        default:
          tc = a;
          break;
      }
    } else {
      // Reached when the stage names a set the vertex does not carry; using its a_tc name would
      // not compile, since only the sets counted in the key are declared.
      tc = "vec4(0.0)";
    }
    // A count of 0 means no transform. tc is a single name or constructor call here, so it needs
    // no brackets.
    if (bits(st, coord::tt_count, 3)) tc = "u_texture_matrix[" + I + "] * " + tc;
    s += "  v_tc" + I + " = " + tc + ";\n";
  }
  s += "}\n";
  return s;
}

namespace {

// A texture argument as a GLSL expression, for the colour (vec3) or alpha (float) part.
std::string argument(std::uint64_t a, int stage, bool alpha) {
  std::string base;
  switch (a & value::ta_select_mask) {
    case value::ta_diffuse:
      base = "v_diffuse";
      break;
    case value::ta_current:
      base = "cur";
      break;
    case value::ta_texture:
      base = "t" + num(static_cast<std::uint64_t>(stage));
      break;
    case value::ta_tfactor:
      base = "u_texture_factor";
      break;
    case value::ta_specular:
      base = "v_specular";
      break;
    default:
      base = "tmp";
      break;
  }
  if (a & value::ta_alpha_replicate) base += ".aaaa";
  // The complement is applied after alpha replication and before the final swizzle: cur with both
  // flags gives (vec4(1.0) - cur.aaaa).rgb. The result can be spliced next to any operator without
  // more brackets.
  if (a & value::ta_complement) base = "(vec4(1.0) - " + base + ")";
  return base + (alpha ? ".a" : ".rgb");
}

// A stage operation on its arguments (dot product 3 is the caller's: it needs colours).
std::string operation(std::uint64_t op, const std::string& a1, const std::string& a2,
                      const std::string& a0, int stage) {
  const std::string t = "t" + num(static_cast<std::uint64_t>(stage));
  // The texts work for vec3 and float alike, since the constants are scalars. Results are not
  // clamped here and mostly not bracketed, so the caller must use each as a whole expression and
  // clamp it.
  switch (op) {
    case value::top_select_arg1:
      return a1;
    case value::top_select_arg2:
      return a2;
    case value::top_modulate2x:
      return a1 + " * " + a2 + " * 2.0";
    case value::top_modulate4x:
      return a1 + " * " + a2 + " * 4.0";
    case value::top_add:
      return a1 + " + " + a2;
    case value::top_add_signed:
      return a1 + " + " + a2 + " - 0.5";
    case value::top_add_signed2x:
      return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case value::top_subtract:
      return a1 + " - " + a2;
    case value::top_add_smooth:
      // This sum cannot pass 1 for inputs in 0..1: 0.5 and 0.5 give 1 - 0.25 = 0.75.
      return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case value::top_blend_diffuse_alpha:
      // mix returns its second argument at weight 1, so a2 comes first: full alpha selects a1. The
      // other blends and the lerp below follow the same order.
      return "mix(" + a2 + ", " + a1 + ", v_diffuse.a)";
    case value::top_blend_texture_alpha:
      return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case value::top_blend_factor_alpha:
      return "mix(" + a2 + ", " + a1 + ", u_texture_factor.a)";
    case value::top_blend_current_alpha:
      return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case value::top_multiply_add:
      return a0 + " + " + a1 + " * " + a2;
    case value::top_lerp:
      return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
      return a1 + " * " + a2;  // modulate, and what the pipeline lacks
  }
}

// Gives the condition under which a pixel passes; pixel_epilogue_source negates it to discard.
// Both a and u_alpha_ref are on the 0..255 scale. Any function value not listed passes every
// pixel.
const char* compare_glsl(std::uint64_t f) {
  switch (f) {
    case value::cmp_never:
      return "false";
    case value::cmp_less:
      return "a < u_alpha_ref";
    case value::cmp_equal:
      return "a == u_alpha_ref";
    case value::cmp_less_equal:
      return "a <= u_alpha_ref";
    case value::cmp_greater:
      return "a > u_alpha_ref";
    case value::cmp_not_equal:
      return "a != u_alpha_ref";
    case value::cmp_greater_equal:
      return "a >= u_alpha_ref";
    default:
      return "true";
  }
}

}  // namespace

// Emits a function named by stage_main rather than main, because the epilogue linked with it owns
// main and calls it.
std::string pixel_stage_source(const pixel_key& k) {
  const std::uint64_t g = k.general;
  std::string s =
      "#version 330 core\n"
      "in vec4 v_diffuse;\nin vec4 v_specular;\n"
      "uniform vec4 u_texture_factor;\n"
      "out vec4 o_color;\n";
  static const char* samplers[4] = {"", "sampler2D", "samplerCube", "sampler3D"};
  // The chain ends at the first stage whose key word is 0; nonzero stages after it are ignored.
  int stages = 0;
  while (stages < max_texture_stages && k.stages[stages]) ++stages;
  for (int i = 0; i < stages; ++i) {
    const std::uint64_t kind = bits(k.stages[i], key::tex_kind, 2);
    s += "in vec4 v_tc" + num(i) + ";\n";
    if (kind) s += "uniform " + std::string(samplers[kind]) + " s" + num(i) + ";\n";
  }
  s += "void " + std::string(stage_main) +
       "() {\n  vec4 cur = v_diffuse;\n  vec4 tmp = vec4(0.0);\n";
  const bool sprite = bits(g, key::point_sprite, 1);
  for (int i = 0; i < stages; ++i) {
    const std::uint64_t st = k.stages[i];
    const std::string I = num(i);
    const std::uint64_t kind = bits(st, key::tex_kind, 2);
    std::string sample = "vec4(1.0)";  // a stage without a texture reads white
    if (kind == 1) {
      std::string uv = "v_tc" + I + ".xy";
      const std::uint64_t count = bits(st, key::tt_count, 3);
      // Projection divides by the last transformed component: count 3 with coordinates (2, 4, 4)
      // samples at (0.5, 1). The test for at least 2 also keeps count - 1 from wrapping when the
      // count is 0.
      if (bits(st, key::tt_projected, 1) && count >= 2) {
        uv = "v_tc" + I + ".xy / v_tc" + I + "[" + num(count - 1) + "]";
      }
      // Replaces the interpolated coordinates, projected or not, for each 2D stage, so the texture
      // spans the whole point.
      if (sprite) uv = "gl_PointCoord";
      sample = "texture(s" + I + ", " + uv + ")";
    } else if (kind >= 2) {
      sample = "texture(s" + I + ", v_tc" + I + ".xyz)";
    }
    s += "  vec4 t" + I + " = " + sample + ";\n";
    const std::uint64_t cop = bits(st, key::color_op, 5), aop = bits(st, key::alpha_op, 5);
    const std::string c1 = argument(bits(st, key::color_arg1, 6), i, false);
    const std::string c2 = argument(bits(st, key::color_arg2, 6), i, false);
    const std::string c0 = argument(bits(st, key::color_arg0, 6), i, false);
    std::string color;
    if (cop == value::top_dot_product3) {
      // Subtracting 0.5 from both and multiplying by 4 equals the dot product of the arguments
      // expanded to -1..1. The argument (0.5, 0.5, 1.0) with itself gives 4 * 0.25 = 1.
      color = "vec3(clamp(4.0 * dot(" + c1 + " - 0.5, " + c2 + " - 0.5), 0.0, 1.0))";
    } else {
      color = operation(cop, c1, c2, c0, i);
    }
    std::string alpha;
    if (cop == value::top_dot_product3) {
      // A colour dot product also sets alpha, whatever the alpha operation is. c is in scope
      // because the emitted block declares it before a.
      alpha = "c.r";
    } else if (aop == value::top_disable || aop == 0) {
      alpha = "cur.a";
    } else if (aop == value::top_dot_product3) {
      // The dot product needs three components, so the alpha version takes the colour arguments
      // rather than the alpha ones.
      alpha = "clamp(4.0 * dot(" + c1 + " - 0.5, " + c2 + " - 0.5), 0.0, 1.0)";
    } else {
      alpha = operation(aop, argument(bits(st, key::alpha_arg1, 6), i, true),
                        argument(bits(st, key::alpha_arg2, 6), i, true),
                        argument(bits(st, key::alpha_arg0, 6), i, true), i);
    }
    // Both c and a are computed before cur is assigned, so the alpha part still sees the previous
    // stage's result. Clamping after each stage makes sums saturate: 0.7 + 0.6 enters the next
    // stage as 1.0.
    s += "  { vec3 c = " + color + ";\n    float a = " + alpha +
         ";\n    cur = clamp(vec4(c, a), 0.0, 1.0); }\n";
  }
  // Specular is added after the last texture stage, and so before the fog of the epilogue. Alpha
  // is left alone.
  if (bits(g, key::specular_enable, 1)) s += "  cur.rgb = min(cur.rgb + v_specular.rgb, 1.0);\n";
  s += "  o_color = cur;\n}\n";
  return s;
}

std::string pixel_epilogue_source(std::uint32_t e) {
  std::string s =
      "#version 330 core\n"
      "out vec4 o_color;\n"
      "uniform float u_alpha_ref;\n"
      "uniform vec4 u_fog_color;\n"
      "uniform vec3 u_fog;\n";
  const bool vertex_fog = bits(e, epilogue::fog_vertex, 1);
  if (vertex_fog) s += "in float v_fog;\n";
  // The prototype is resolved at link time by the pixel stage, and o_color, declared in both
  // shader objects, is one shared variable. The alpha test runs after the clamp and before fog,
  // which changes only rgb.
  s += "void " + std::string(stage_main) + "();\nvoid main() {\n  " + stage_main +
       "();\n  o_color = clamp(o_color, 0.0, 1.0);\n";
  // An alpha of 0.5 becomes floor(127.5 + 0.5) = 128 and so equals a reference of 128. Without the
  // rounding, equality tests would fail on small interpolation errors.
  if (bits(e, epilogue::alpha_test, 1)) {
    // The reference is 0..255; the alpha compares at that precision.
    s += "  { float a = floor(o_color.a * 255.0 + 0.5);\n    if (!(" +
         std::string(compare_glsl(bits(e, epilogue::alpha_func, 4))) + ")) discard; }\n";
  }
  // Table fog measures the eye depth (clip w) under a perspective projection, the 0..1 depth
  // under an affine one.
  if (const std::uint64_t table = bits(e, epilogue::fog_table, 2)) {
    // gl_FragCoord.w holds the reciprocal of clip w, so it is inverted: 0.02 gives a depth of 50.
    const char* distance =
        bits(e, epilogue::affine, 1) ? "gl_FragCoord.z" : "(1.0 / gl_FragCoord.w)";
    // The factor weights the pixel's own colour: 1 leaves it unchanged, 0 gives pure fog colour.
    // Table fog takes precedence, and v_fog is then not used even if the key has both.
    s += "  o_color.rgb = mix(u_fog_color.rgb, o_color.rgb, clamp(" + fog_factor(table, distance) +
         ", 0.0, 1.0));\n";
  } else if (vertex_fog) {
    s += "  o_color.rgb = mix(u_fog_color.rgb, o_color.rgb, clamp(v_fog, 0.0, 1.0));\n";
  }
  s += "}\n";
  return s;
}

// Supplies main around a vertex shader that defines stage_main. It must not be linked with the
// output of vertex_stage_source, which already has a main.
std::string vertex_epilogue_source(bool with_defaults) {
  std::string s =
      "#version 330 core\nout float gl_ClipDistance[6];\nuniform vec4 u_clip_space[6];\n";
  if (with_defaults) {
    s += "out vec4 v_diffuse;\nout vec4 v_specular;\nout float v_fog;\n";
    for (int i = 0; i < max_texture_stages; ++i) s += "out vec4 v_tc" + num(i) + ";\n";
  }
  s += "void " + std::string(stage_main) + "();\nvoid main() {\n";
  // Defaults are written before the call, so the shader overwrites just the outputs it sets. The
  // fog default of 1 means no fog.
  if (with_defaults) {
    s += "  v_diffuse = vec4(1.0);\n  v_specular = vec4(0.0);\n  v_fog = 1.0;\n";
    for (int i = 0; i < max_texture_stages; ++i) {
      s += "  v_tc" + num(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
  }
  // Clip distances come after the call because they are computed from the gl_Position it writes.
  s += "  " + std::string(stage_main) +
       "();\n"
       "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(gl_Position, u_clip_space[i]);\n"
       "}\n";
  return s;
}

}  // namespace platform::gfx
