#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Tavrin and runs it (or its tests).
#   ./run.sh            build and start the program on the demo head
#   ./run.sh test       build and run every test
#   ./run.sh fuzz [S]   build the fuzzers and run each for S seconds (default 1800)
# Every step is skipped when it has nothing to do, so a second run is quick.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
          libfreetype-dev libfontconfig-dev googletest libgtest-dev libbenchmark-dev
          fonts-liberation2 xvfb xauth libxtst-dev clang libclang-rt-14-dev
          libtinygltf-dev nlohmann-json3-dev
          libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libespeak-ng-dev espeak-ng parallel sox)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {   # build DIR [cmake options...]
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
    cmake --build "$dir" -j"$(nproc)"
}

# The Khronos glTF validator runs on the machine's Node.js (Debian's npm
# package would fight it) and lives in the build folder, at a fixed version.
install_gltf_validator() {
    local dir=build/gltf-validator version=2.0.0-dev.3.10
    [ -f "$dir/node_modules/gltf-validator/package.json" ] && return 0
    if ! command -v npm >/dev/null; then
        echo "npm is missing: the glTF validator test will fail" >&2
        return 0
    fi
    mkdir -p "$dir"
    (cd "$dir" && npm install --no-audit --no-fund --no-save --silent "gltf-validator@$version")
}

# Window tests need a display: start a virtual one when there is none.
with_display() {
    export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11}
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s '-screen 0 1400x1100x24' "$@"; fi
}

install_missing
case "${1:-run}" in
    test)
        build build
        install_gltf_validator
        with_display ctest --test-dir build --output-on-failure -j"$(nproc)"
        if [ -x .ci/sanitize-and-fuzz ]; then .ci/sanitize-and-fuzz; fi
        ;;
    fuzz)
        shift
        .ci/sanitize-and-fuzz --long "${1:-1800}"
        ;;
    run)
        build build
        exec build/tavrin --demo
        ;;
    *)
        echo "usage: $0 [test | fuzz [SECONDS]]" >&2
        exit 2
        ;;
esac
