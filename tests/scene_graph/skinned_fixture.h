// A small skinned model for the tests: a strip along x from 0 to 2 on two bones, "body" (the
// half up to x = 1) and "arm" (its joint at x = 1), with the animation sets "rest" (the arm
// straight) and "bend" (the arm turned a quarter about z at the joint).
#pragma once

#include <string>

namespace skinned_test {

inline std::string strip_mesh() {
  return "Mesh strip { 6; 0.0;-0.2;0.0;, 0.0;0.2;0.0;, 1.0;-0.2;0.0;, 1.0;0.2;0.0;, "
         "2.0;-0.2;0.0;, 2.0;0.2;0.0;; 4; 3;0,1,3;, 3;0,3,2;, 3;2,3,5;, 3;2,5,4;;\n";
}

inline std::string skinned_strip(bool with_animation = true, const char* arm_bone = "arm") {
  std::string s =
      "xof 0303txt 0032\nAnimTicksPerSecond { 30; }\n"
      "Frame body {\n Frame arm { FrameTransformMatrix { 1.0,0.0,0.0,0.0, "
      "0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;; } }\n" +
      strip_mesh() +
      " XSkinMeshHeader { 1; 2; 2; }\n"
      " SkinWeights { \"body\"; 4; 0,1,2,3; 1.0,1.0,1.0,1.0; 1.0,0.0,0.0,0.0, "
      "0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
      " SkinWeights { \"" +
      std::string(arm_bone) +
      "\"; 2; 4,5; 1.0,1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
      "-1.0,0.0,0.0,1.0;; }\n }\n}\n";
  if (with_animation) {
    s += "AnimationSet rest { Animation { {arm} AnimationKey { 0; 1; 0;4;1.0,0.0,0.0,0.0;;; }"
         " AnimationKey { 2; 1; 0;3;1.0,0.0,0.0;;; } } }\n"
         "AnimationSet bend { Animation { {arm} AnimationKey { 0; 1; "
         "0;4;0.70710678,0.0,0.0,0.70710678;;; } AnimationKey { 2; 1; 0;3;1.0,0.0,0.0;;; } } }\n";
  }
  return s;
}

}  // namespace skinned_test
