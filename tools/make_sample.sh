#!/usr/bin/env bash
# Makes the loudspeaker sample played after a lost battle: a short explosion
# followed by a spoken "Ship destroyed", about two seconds, converted by the
# sample encoder into src/sound/sample_data.h.
#   tools/make_sample.sh [BUILD-DIR]     (needs espeak-ng and sox)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The blast: brown noise, dull and falling away.
sox -R -D -n -r 22050 -c 1 -b 16 "$work/blast.wav" synth 0.8 brownnoise \
  lowpass 900 fade p 0.005 0.8 0.75 norm -1
# The voice: slow and low, clear enough through a one-bit speaker.
espeak-ng -v en -s 125 -p 35 -w "$work/voice.wav" "Ship destroyed."
sox -R -D "$work/voice.wav" -r 22050 -c 1 -b 16 "$work/voice22.wav" gain -3 highpass 200 compand 0.01,0.2 -60,-60,-30,-12,0,-6 norm -1
sox -R -D "$work/blast.wav" "$work/voice22.wav" "$work/sample.wav"

cmake --build "$build" --target sample_encoder
"$build/tools/sample_encoder" "$work/sample.wav" src/sound/sample_data.h
