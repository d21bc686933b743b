#!/usr/bin/env bash
# A/V sync soak, run by hand (not in CI): the window plays the demo head
# against a looping sound under SDL's dummy audio driver, and checks that
# every shown frame is the sound's frame or the one before, and that resident
# memory grows by less than 1 MB.
#   bench/av_soak.sh [SECONDS (1800)] [SOUND SECONDS (60)]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bench/bench_window_av_soak ] || cmake --build build --target bench_window_av_soak
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
run() { build/bench/bench_window_av_soak "${1:-1800}" "${2:-60}"; }
if [ -n "${DISPLAY:-}" ]; then run "$@"; else xvfb-run -a -s '-screen 0 1400x1100x24' bash -c "$(declare -f run); run $*"; fi
