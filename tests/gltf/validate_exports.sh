#!/usr/bin/env bash
# The Khronos glTF validator on what the program exports: the demo animation
# through the command line, and a 65,535-point head with 50 poses and a
# 300-frame take. Every file must have no error and no warning.
#   validate_exports.sh TAVRIN BIG_HEAD_TOOL VALIDATE_JS
set -euo pipefail
tavrin=$1 big_head=$2 validate=$3
work=$(mktemp -d /tmp/tavrin-gltf-validate-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$tavrin" demo "$work/demo" >/dev/null
"$tavrin" export --model "$work/demo/head.lwo" --poses "$work/demo/head.0001.lwo" \
    --scene "$work/demo/talk.scene" --gltf "$work/talk.glb" >/dev/null
"$tavrin" export --model "$work/demo/head.lwo" --poses "$work/demo/head.0001.lwo" \
    --scene "$work/demo/talk.scene" --gltf "$work/talk-step.glb" --step >/dev/null
"$big_head" "$work/big.glb" 300
exec node "$validate" "$work/talk.glb" "$work/talk-step.glb" "$work/big.glb"
