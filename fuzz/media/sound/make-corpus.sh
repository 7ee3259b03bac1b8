#!/bin/sh
# Writes a seed corpus for media_sound_mp3_decoder_fuzzer into DIR: short
# lame encodes at several rates and modes, each behind a piece-size byte.
set -e
dir=${1:?usage: make-corpus.sh DIR}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=0
for spec in "44100 2 -b 128" "22050 1 -m m -b 32" "8000 2 -b 16" "48000 2 -V 5" "32000 2 --freeformat -b 96"; do
    set -- $spec
    rate=$1 channels=$2
    shift 2
    sox -n -r "$rate" -c "$channels" -b 16 "$tmp/in.wav" synth 0.2 sine 440 vol 0.4
    lame --quiet -t --resample "$(echo "$rate" | awk '{ printf "%g", $1 / 1000 }')" "$@" "$tmp/in.wav" "$tmp/out.mp3"
    for piece in 0 200; do
        printf "\\$(printf '%03o' "$piece")" > "$dir/seed$n"
        cat "$tmp/out.mp3" >> "$dir/seed$n"
        n=$((n + 1))
    done
done
