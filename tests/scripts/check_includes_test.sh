#!/usr/bin/env bash
# The include check on small source trees: each case is one file with one include, and whether
# the check lets it pass.
set -euo pipefail
check=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

headers=(platform/os/files.h app/gui.h scene_graph/frame.h scene/scene_proxie.h scene/scene.h
         windows/message_box.h main_module.h)
cases=(
  # file                          include                  passes
  "app/gui.cpp                    scene/scene_proxie.h     yes"
  "scene_graph/camera.cpp         app/gui.h                yes"
  "scene/scene_proxie_device.cpp  scene/scene.h            yes"
  "windows/message_box.cpp        scene/scene_proxie.h     yes"
  "main_module.cpp                windows/message_box.h    yes"
  "main_module.cpp                scene/scene.h            yes"
  "app/d3d_app_device.cpp         scene/scene.h            no"
  "scene_graph/camera.cpp         scene/scene.h            no"
  "app/main_module.cpp            windows/message_box.h    no"
  "windows/message_box.cpp        scene/scene.h            no"
  "scene/scene_proxie.h           scene/scene.h            no"
  "platform/os/files.cpp          scene/scene_proxie.h     no"
  "app/gui.cpp                    main_module.h            no"
  "tools/thing.cpp                app/gui.h                no"
)
mkdir -p "$root"/src/{platform/os,app,scene_graph,scene,windows,tools}
for h in "${headers[@]}"; do : >"$root/src/$h"; done
failed=0
for c in "${cases[@]}"; do
  read -r file include passes <<<"$c"
  # The case's file is the one that includes; a header of the tree keeps its empty content.
  saved=$([ -f "$root/src/$file" ] && echo yes || echo no)
  echo "#include \"$include\"" >"$root/src/$file"
  if "$check" "$root" >/dev/null; then got=yes; else got=no; fi
  if [ "$saved" = yes ]; then : >"$root/src/$file"; else rm "$root/src/$file"; fi
  if [ "$got" != "$passes" ]; then
    echo "FAILED: $file including $include: passes $got, should pass $passes"
    failed=1
  fi
done

# A platform library's header is the platform layer's alone.
echo '#include <SDL.h>' >"$root/src/app/a.cpp"
if "$check" "$root" >/dev/null; then
  echo "FAILED: SDL included outside the platform layer passes"
  failed=1
fi
rm "$root/src/app/a.cpp"

# The network library is the session transport's alone.
mkdir -p "$root/src/net"
echo '#include <enet/enet.h>' >"$root/src/net/session_transport.cpp"
if ! "$check" "$root" >/dev/null; then
  echo "FAILED: the network library in the session's transport is refused"
  failed=1
fi
echo '#include <enet/enet.h>' >"$root/src/net/session.cpp"
if "$check" "$root" >/dev/null; then
  echo "FAILED: the network library outside the session's transport passes"
  failed=1
fi
exit $failed
