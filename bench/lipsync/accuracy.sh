#!/usr/bin/env bash
# Shape accuracy and closures of `tavrin lipsync` on lines spoken by espeak-ng,
# with and without their text, clean and with a little noise mixed in by sox.
#   bench/lipsync/accuracy.sh [BUILD_DIR]     (default: build)
# The lines, their noisy copies and the results go to BUILD_DIR/lipsync-lines;
# every run of `tavrin lipsync` is one line, all cores at once with GNU parallel.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
dir=$build/lipsync-lines
rm -rf "$dir"
"$build/bench/lipsync_accuracy" make "$dir"
for wav in "$dir"/*/*.wav; do
    # White noise about 25 dB under the voice.
    sox "$wav" -p synth whitenoise vol 0.01 | sox -m -v 1 "$wav" -v 1 -t sox - "${wav%.wav}.noisy.wav"
done

# One line: with its text and without. NAME.noisy.wav has the text of NAME.
lipsync_line() {
    local wav=$1 stem=${1%.wav}
    local text=${stem%.noisy}.txt
    "$tavrin" lipsync "$wav" --text-file "$text" --out "$stem.text.scene" --tsv "$stem.text.tsv" \
        > "$stem.text.out" 2>&1 || true
    "$tavrin" lipsync "$wav" --out "$stem.notext.scene" --tsv "$stem.notext.tsv" > "$stem.notext.out" 2>&1 || true
}
export -f lipsync_line
export tavrin=$build/tavrin SHELL=$(command -v bash)
find "$dir" -name '*.wav' | sort | parallel --will-cite -j "$(nproc)" lipsync_line
"$build/bench/lipsync_accuracy" score "$dir"
