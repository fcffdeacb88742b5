#!/usr/bin/env bash
# cda-play through a real sound server: a headless PulseAudio with a null sink, started
# and stopped here, by ALSA's `pulse` PCM, its monitor recorded with parec. Prints:
# - the CPU time cda-play takes per minute of audio it plays (goal: under 0.5 s);
# - from a key on a terminal (tmux) to the play heard at its new place: the right arrow
#   (10 s on, where the track turns loud), n (to a loud track) and p (back to a silent
#   track's start), the median and the worst of the runs (goal: 150 ms or less);
# - the key q to silence, alone and after a burst of 10,000 keys of no meaning pasted in
#   (goal: 150 ms or less);
# - the silence between the tracks of a whole disc, with a terminal and without (goal:
#   0 ms: the module's early stop shortens a track, it leaves no silence).
# Usage: scripts/bench-sound.sh BUILD_DIR
# Environment: CDA_BENCH_SOUND_SECONDS  the length of the track played for the CPU figure
#                                      (default 30; the module delivers 3.9 s less)
#              CDA_BENCH_SOUND_RUNS     runs of each key (default 20)
#              CDA_BENCH_SOUND_KEYS     the keys measured (default: right n p q burst)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${CDA_BENCH_SOUND_SECONDS:-30}
runs=${CDA_BENCH_SOUND_RUNS:-20}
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
# kills the server mid-run. Without shared memory: the server aborted in its memory-block
# import (an assertion on the blocks imported, after "non-registered memfd") when streams
# come and go as moves make them.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --no-cpu-limit \
  --high-priority=no --realtime=no --disable-shm=yes --log-target=file:"$work/pulse.log" \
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

# Silence 0-11 s then noise (track 1), noise (track 2): a move is heard as sound
# starting or stopping.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=19:c=white:seed=7:a=0.3" \
  -ac 2 -ar 44100 -f s16le noise.raw
head -c $((11 * 176400)) /dev/zero > quiet.raw
cat quiet.raw noise.raw > late.raw
"$build/bin/cda-mkdisc" moves pcm:late.raw pcm:noise.raw >/dev/null

# The milliseconds from byte $1 of rec.raw to the first loud frame ($2 = loud) or to the
# frame after which it stays silent ($2 = silent).
delay_from() {
  od -An -v -td2 -w4 -j "$1" rec.raw | awk -v rate=44100 -v want="$2" '
    { n++; loud = $1 > 64 || $1 < -64 || $2 > 64 || $2 < -64
      if (loud && !first) first = n
      if (loud) last = n }
    END { printf "%.0f", (want == "loud" ? (first ? first : n) : last) * 1000 / rate }'
}
# A run of cda-play on a terminal; its keys and waits follow: `keys K...`, `pause S`,
# `mark` (the key's place in the recording is what the monitor holds now).
session_begin() {  # ARGS...
  rm -f rec.raw
  parec --latency-msec=10 -d cdatest.monitor --format=s16le --rate=44100 --channels=2 --raw > rec.raw &
  rec=$!
  tmux -L "$session" new-session -d -x 120 -y 5 "'$play' $*; sleep 10"
}
session_end() {
  kill -INT "$rec"; wait "$rec" 2>/dev/null || true
  tmux -L "$session" kill-server 2>/dev/null || true
}
mark() { at=$(stat -c %s rec.raw); }
keys() { tmux -L "$session" send-keys "$@"; }
# median and worst of the numbers given
summary() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    printf "median %d ms, worst %d ms of %d runs", v[int((NR + 1) / 2)], v[NR], NR }'
}

move() {  # NAME: one run of that key, its delay printed
  case $1 in
  # From the track's third second, however late the play began: 10 s on is loud.
  right) session_begin "--drive D=moves.cue --device pulse D:"
    for _ in $(seq 100); do tmux -L "$session" capture-pane -p | grep -q ' 0:02 / ' && break; sleep 0.05; done
    mark; keys Right; sleep 1; session_end; delay_from "$at" loud ;;
  n) session_begin "--drive D=moves.cue --device pulse D:"; sleep 2.5; mark; keys n; sleep 1; session_end; delay_from "$at" loud ;;
  p) session_begin "--drive D=moves.cue --device pulse D:"; sleep 2; keys n; sleep 2; mark; keys p; sleep 1; session_end; delay_from "$at" silent ;;
  q) session_begin "--drive D=disc.cue --device pulse 'D:\\Track01.cda'"; sleep 2.5; mark; keys q; sleep 1; session_end; delay_from "$at" silent ;;
  burst) session_begin "--drive D=disc.cue --device pulse 'D:\\Track01.cda'"; sleep 2.5; mark
    keys -l "$(head -c 10000 /dev/zero | tr '\0' x)q"; sleep 1; session_end; delay_from "$at" silent ;;
  esac
}
for key in ${CDA_BENCH_SOUND_KEYS:-right n p q burst}; do
  case $key in
  right) echo "== the right arrow to the new place heard" ;;
  n) echo "== n to the next track heard" ;;
  p) echo "== p to the previous track heard" ;;
  q) echo "== q to silence" ;;
  burst) echo "== q after 10,000 pasted keys to silence" ;;
  esac
  delays=()
  for _ in $(seq "$runs"); do delays+=("$(move "$key")"); done
  echo "   $(summary "${delays[@]}") (goal: 150 or less): ${delays[*]}"
done

echo "== silence between the tracks of a whole disc"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=8:c=white:seed=9:a=0.3" \
  -ac 2 -ar 44100 -f s16le short.raw
"$build/bin/cda-mkdisc" two pcm:short.raw pcm:short.raw >/dev/null
# The longest silent stretch between the first loud frame and the last.
longest_silence() {
  od -An -v -td2 -w4 rec.raw | awk -v rate=44100 '
    { n++; if ($1 > 64 || $1 < -64 || $2 > 64 || $2 < -64) { if (last && n - last > gap) gap = n - last; last = n } }
    END { printf "%.0f", (gap > 1 ? gap - 1 : 0) * 1000 / rate }'
}
for where in terminal none; do
  gaps=()
  for _ in $(seq 3); do
    if [ "$where" = terminal ]; then
      session_begin "--drive D=two.cue --device pulse D:"
      for _ in $(seq 150); do sleep 0.1; tmux -L "$session" capture-pane -p -J | grep -q '^played D:.Track02' && break; done
      tmux -L "$session" capture-pane -p -J | grep -q '^played D:.Track02' ||
        echo "   terminal: track 2 was never played (stopped after track 1)"
      sleep 0.3
      session_end
    else
      rm -f rec.raw
      parec --latency-msec=10 -d cdatest.monitor --format=s16le --rate=44100 --channels=2 --raw > rec.raw &
      rec=$!
      timeout 30 "$play" --drive D=two.cue --device pulse D: </dev/null 2>/dev/null || true
      sleep 0.3
      kill -INT "$rec"; wait "$rec" 2>/dev/null || true
    fi
    gaps+=("$(longest_silence)")
  done
  echo "   $where: $(summary "${gaps[@]}") (goal: 0): ${gaps[*]}"
done
