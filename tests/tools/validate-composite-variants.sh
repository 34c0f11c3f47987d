#!/bin/sh
# validate-composite-variants.sh EXPANDER: checks every specialised composite program (each
# background and subject key, with and without the water layer, reading the input filtered or
# fetched) with glslangValidator as a strict GLSL 4.10 compiler would.
set -eu
expander=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
set -- $("$expander" --composite-counts)
backgrounds=${1:-0}
keys=${2:-0}
# No variants would make this check pass without checking anything.
if [ "$backgrounds" -le 0 ] || [ "$keys" -le 0 ]; then
  echo "the expander reports $backgrounds backgrounds and $keys subject keys: nothing to check"
  exit 1
fi
bg=0
while [ "$bg" -lt "$backgrounds" ]; do
  key=0
  while [ "$key" -lt "$keys" ]; do
    for dry in "" --dry; do
      for fetch in "" --fetch; do
        "$expander" --composite "$bg" "$key" $dry $fetch > "$out/shader.frag"
        "$expander" --composite "$bg" "$key" $dry $fetch --vertex > "$out/shader.vert"
        for stage in frag vert; do
          glslangValidator -S "$stage" "$out/shader.$stage" > "$out/log" || {
            echo "background $bg, key $key $dry $fetch, $stage:"
            cat "$out/log"
            exit 1
          }
        done
      done
    done
    key=$((key + 1))
  done
  bg=$((bg + 1))
done
echo "$((4 * backgrounds * keys)) composite variants valid"
