// Small skinned and animated figures as .x text, shared by the hierarchy, skin and animation
// tests.
#pragma once

#include <string>
#include <string_view>

namespace platform::model::figures {

// An arm along x: Bone0 at the origin, Bone1 one unit along x inside it. Vertices at x = 0
// (Bone0), x = 1 and 1.5 (half each) and x = 2 (Bone1); offsets take mesh space into each bone.
// The file vertex 3 has two normals, so the built mesh splits it.
inline std::string arm(std::string_view extra_weights = {}) {
  return std::string(R"(xof 0303txt 0032
AnimTicksPerSecond { 30; }
Frame Root {
  Frame Bone0 {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    Frame Bone1 {
      FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
    }
  }
  Mesh arm {
    6;
    0;0;0;, 0;1;0;, 1;0;0;, 1.5;0;0;, 2;0;0;, 2;1;0;;
    3;
    3;0,1,2;, 3;2,1,3;, 3;3,5,4;;
    MeshNormals { 2; 0;0;-1;, 0;0;1;; 3; 3;0,0,0;, 3;0,0,0;, 3;1,1,1;; }
    XSkinMeshHeader { 2; 4; 2; }
    SkinWeights { "Bone0"; 4; 0, 1, 2, 3; 1.0, 1.0, 0.5, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    SkinWeights { "Bone1"; 4; 2, 3, 4, 5; 0.5, 0.5, 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; }
)") + std::string(extra_weights) +
         R"(  }
}
)";
}

// Two sets over the arm's frames at 30 ticks a second. "walk": Bone1 turns from no rotation
// to a quarter turn (stored w, x, y, z) over 30 ticks and Bone0 moves from (0, 0, 0) to
// (2, 0, 0); "wave": Bone0 stays at (0, 4, 0).
inline constexpr std::string_view arm_animation = R"(
AnimationSet walk {
  Animation {
    {Bone1}
    AnimationKey { 0; 2; 0;4;1,0,0,0;;, 30;4;0.7071068,0,0,0.7071068;;; }
  }
  Animation {
    {Bone0}
    AnimationKey { 2; 2; 0;3;0,0,0;;, 30;3;2,0,0;;; }
  }
}
AnimationSet wave {
  Animation {
    {Bone0}
    AnimationKey { 2; 1; 0;3;0,4,0;;; }
  }
}
)";

}  // namespace platform::model::figures
