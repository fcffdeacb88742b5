#!/usr/bin/env bash
# cda-play through a real sound server: a headless PulseAudio with a null sink, started
# and stopped here, by ALSA's `pulse` PCM. Prints the CPU time cda-play takes per minute of
# audio it plays (goal: under 0.5 s), and the delay from the key q to silence at the sink's
# monitor, recorded with parec (goal: under 150 ms; the median of a few runs).
# Usage: scripts/bench-sound.sh BUILD_DIR
# Environment: CDA_BENCH_SOUND_SECONDS  the length of the track played for the CPU figure
#                                      (default 30; the module delivers 3.9 s less)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${CDA_BENCH_SOUND_SECONDS:-30}
for need in pulseaudio:pulseaudio parec:pulseaudio-utils pactl:pulseaudio-utils tmux:tmux ffmpeg:ffmpeg; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "bench-sound: no ${need%%:*}: install the package ${need#*:} (scripts/install-deps.sh sound)" >&2; exit 1; }
done
play=$build/bin/cda-play
work=$(mktemp -d)
server=
session=cdabench$$
cleanup() {
  tmux -L "$session" kill-server 2>/dev/null || true
  [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export HOME=$work XDG_RUNTIME_DIR=$work/run
cd "$work"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
  -ac 2 -ar 44100 -f s16le tone.raw
"$build/bin/cda-mkdisc" disc pcm:tone.raw >/dev/null
# Without the CPU limit's watchdog and at no raised priority: on a loaded machine the limit
# kills the server mid-run.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --no-cpu-limit \
  --high-priority=no --realtime=no --log-target=file:"$work/pulse.log" \
  -L "module-null-sink sink_name=cdatest rate=44100 channels=2" -L module-native-protocol-unix &
server=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

echo "== cda-play through PulseAudio: CPU time per minute of audio"
TIMEFORMAT='%U %S %R'
{ time "$play" --drive D=disc.cue --device pulse 'D:\Track01.cda' 2>play.txt; } 2>time.txt
read -r user sys real < time.txt
audio=$(sed -n 's/.* bytes, \([0-9.]*\) s of audio.*/\1/p' play.txt)
awk -v u="$user" -v s="$sys" -v r="$real" -v a="$audio" 'BEGIN {
  printf "   %.2f s of audio in %.2f s: %.3f s user + %.3f s system = %.3f s of CPU a minute (goal: under 0.5)\n",
         a, r, u * 60 / a, s * 60 / a, (u + s) * 60 / a }'

echo "== the key q to silence at the monitor"
delays=()
for run in 1 2 3; do
  rm -f rec.raw
  parec --latency-msec=10 -d cdatest.monitor --format=s16le --rate=44100 --channels=2 --raw > rec.raw &
  rec=$!
  tmux -L "$session" new-session -d -x 120 -y 5 "'$play' --drive D=disc.cue --device pulse 'D:\\Track01.cda'; sleep 5"
  sleep 2.5
  # What the monitor had recorded when the key went: the key's place in the recording.
  at=$(stat -c %s rec.raw)
  tmux -L "$session" send-keys q
  sleep 1
  kill -INT "$rec"; wait "$rec" 2>/dev/null || true
  tmux -L "$session" kill-server 2>/dev/null || true
  # The first frame from which the recording stays silent, after the key's place.
  delay=$(od -An -v -td2 -w4 -j "$at" rec.raw | awk -v rate=44100 '
    { n++; if ($1 > 64 || $1 < -64 || $2 > 64 || $2 < -64) last = n }
    END { printf "%.0f", last * 1000 / rate }')
  delays+=("$delay")
done
sorted=$(printf '%s\n' "${delays[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${delays[@]}" | sort -n | sed -n 2p)
echo "   runs: ${sorted}ms; median ${median} ms (goal: under 150)"
