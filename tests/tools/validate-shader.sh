#!/bin/sh
# validate-shader.sh EXPANDER [FILE]: expands FILE (or prints the vertex stage) and checks it,
# and the vertex stage it may carry, with glslangValidator as a strict GLSL 4.10 compiler would.
set -eu
expander=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if [ $# -ge 2 ]; then
  "$expander" "$2" > "$out/shader.frag"
  glslangValidator -S frag "$out/shader.frag"
  # A file that carries its own vertex stage.
  if grep -q '^#ifdef TIDE_VERTEX_STAGE' "$2"; then
    "$expander" "$2" --vertex > "$out/shader.vert"
    glslangValidator -S vert "$out/shader.vert"
  fi
else
  "$expander" > "$out/shader.vert"
  glslangValidator -S vert "$out/shader.vert"
fi
