#!/usr/bin/env bash
# cda-play on a real terminal (tmux) playing through a real sound server (a headless
# PulseAudio with a null sink, started and stopped here) by ALSA's `pulse` PCM: the status
# line names the track and is cut to a narrow terminal's width, its elapsed time advances,
# space pauses (the sink then plays silence), the right arrow moves 10 s on, n goes to the
# next track, q quits with 0, and the terminal's settings are as before, also after SIGTERM.
# What the sink plays (its monitor recorded with parec) is the track's audio, in order
# and without gaps, each sample within 1 of the module's, paced by the server.
# Without a terminal: SIGINT stops the sound at once with 130, and the server stopping
# mid-play is a one-line reason and exit 1.
# Usage: server_test.sh CDA_PLAY CDA_MKDISC SCRATCH
set -uo pipefail
play=$1 mkdisc=$2 scratch=$3
for need in pulseaudio:pulseaudio pactl:pulseaudio-utils tmux:tmux ffmpeg:ffmpeg; do
  command -v "${need%%:*}" >/dev/null || { echo "FAIL: ${need%%:*} is missing: install the package ${need#*:} (scripts/install-deps.sh sound)" >&2; exit 1; }
done
[ -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so ] ||
  ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1 ||
  { echo "FAIL: ALSA's pulse PCM is missing: install the package libasound2-plugins" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/run" && chmod 700 "$scratch/run" || exit 1
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/run
session=cdakeys$$
server=
cleanup() {
  tmux -L "$session" kill-server 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $* (the screen: $(tmux -L "$session" capture-pane -p 2>/dev/null | grep -v "^$" | tail -3))" >&2; failures=$((failures + 1)); }

cd "$scratch" || exit 1
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=40" \
  -ac 2 -ar 44100 -f s16le tone.raw || exit 1
"$mkdisc" disc pcm:tone.raw pcm:tone.raw >/dev/null || exit 1
# The disc's names, which the status line shows with the track's.
sed -i -e '1i PERFORMER "Die Ärzte"' -e 's/^  TRACK 01 AUDIO$/&\n    TITLE "Schrei nach Liebe"/' \
  -e 's/^  TRACK 02 AUDIO$/&\n    TITLE "Zu spät"/' disc.cue || exit 1

# Without the CPU limit's watchdog and at no raised priority: on a loaded machine the limit
# kills the server mid-test.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --no-cpu-limit \
  --high-priority=no --realtime=no --log-target=file:"$scratch/pulse.log" \
  -L "module-null-sink sink_name=cdatest rate=44100 channels=2" -L module-native-protocol-unix &
server=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "FAIL: the sound server did not start" >&2; exit 1; }
sleep 1

# The session runs a shell that records the terminal's settings around cda-play.
start() {  # [COLUMNS]
  rm -f rc.txt before.txt after.txt pid.txt
  tmux -L "$session" new-session -d -x "${1:-120}" -y 10 \
    "stty -g > before.txt; sh -c 'echo \$\$ > pid.txt; exec \"\$0\" \"\$@\"' '$play' --drive D=disc.cue --device pulse D:; echo rc=\$? > rc.txt; stty -g > after.txt; sleep 30"
}
screen() { tmux -L "$session" capture-pane -p | grep 'track [0-9]' | tail -1; }
# The elapsed seconds the status line shows, and which track.
elapsed() { screen | sed -n 's/.*track \([0-9]*\) of 2  .*  \([0-9]*\):\([0-9][0-9]\) \/ .*/\2 \3/p' | awk '{print $1 * 60 + $2}'; }
track_shown() { screen | sed -n 's/.*track \([0-9]*\) of 2.*/\1/p'; }
keys() { tmux -L "$session" send-keys "$@"; }
wait_for() {  # a file, for up to 5 s
  for _ in $(seq 50); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1
}
# until COMMAND...: until it succeeds, for up to 5 s; a busy machine may answer slowly.
until_true() {
  for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; return 1
}
advanced_past() { local now; now=$(elapsed); [ -n "$now" ] && [ "$now" -ge "$1" ]; }
shows() { screen | grep -q "$1"; }
shows_not() { ! screen | grep -q "$1"; }
on_track() { [ "$(track_shown)" = "$1" ]; }

start
for _ in $(seq 50); do [ -n "$(elapsed)" ] && break; sleep 0.1; done
first=$(elapsed)
[ -n "$first" ] || fail "no status line: $(tmux -L "$session" capture-pane -p)"
shows "track 1 of 2  Schrei nach Liebe / Die Ärzte  0:[0-9][0-9] / 0:40  cda_audio" ||
  fail "the status line does not name the track: $(screen)"
until_true advanced_past $((first + 1)) || fail "the elapsed time did not advance: $first, then $(elapsed)"
keys ' '
until_true shows paused || fail "space: no 'paused' on the status line: $(screen)"
held=$(elapsed)
# While paused, the sink's monitor hears silence.
parec --latency-msec=20 -d cdatest.monitor --format=s16le --rate=44100 --channels=2 --raw > paused.raw &
recorder=$!
sleep 1.5
kill -INT "$recorder"; wait "$recorder" 2>/dev/null
[ "$(elapsed)" = "$held" ] || fail "paused, the elapsed time moved: $held, then $(elapsed)"
loud=$(od -An -v -td2 paused.raw | awk '{ for (i = 1; i <= NF; i++) if ($i > 64 || $i < -64) n++ } END { print n + 0 }')
[ -s paused.raw ] && [ "$loud" = 0 ] || fail "paused, the monitor heard $loud loud samples"
keys ' '
until_true shows_not paused || fail "space again: still 'paused': $(screen)"
before=$(elapsed)
keys Right
until_true advanced_past $((before + 9))
after=$(elapsed)
[ -n "$after" ] && [ "$after" -ge $((before + 9)) ] && [ "$after" -le $((before + 12)) ] ||
  fail "the right arrow moved from $before s to $after s, not by 10 s"
keys n
until_true on_track 2 || fail "n: the status line shows track '$(track_shown)', not 2"
shows "track 2 of 2  Zu spät / Die Ärzte  " || fail "n: the status line does not name track 2: $(screen)"
# A lone Esc before it (a key of no meaning here) holds nothing up.
keys Escape q
wait_for rc.txt || fail "q: cda-play did not end"
[ "$(cat rc.txt 2>/dev/null)" = rc=0 ] || fail "q: $(cat rc.txt 2>/dev/null)"
wait_for after.txt && cmp -s before.txt after.txt || fail "q: the terminal's settings changed"
tmux -L "$session" kill-server 2>/dev/null

# SIGTERM while playing: 143, and the terminal as it was. The terminal is narrow: the
# names are cut short, and the line stays one row (its time and decoder on it).
start 44
for _ in $(seq 50); do [ -n "$(elapsed)" ] && break; sleep 0.1; done
shows "^track 1 of 2  Schr…  0:[0-9][0-9] / 0:40  cda_audio *$" || fail "44 columns: the status line is '$(screen)'"
wait_for pid.txt && kill -TERM "$(cat pid.txt)"
wait_for rc.txt || fail "SIGTERM: cda-play did not end"
[ "$(cat rc.txt 2>/dev/null)" = rc=143 ] || fail "SIGTERM: $(cat rc.txt 2>/dev/null)"
wait_for after.txt && cmp -s before.txt after.txt || fail "SIGTERM: the terminal's settings changed"

tmux -L "$session" kill-server 2>/dev/null

# Noise, so that the recording has one place only in the track.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=10:c=white:seed=7:a=0.3" \
  -ac 2 -ar 44100 -f s16le noise.raw || exit 1
"$mkdisc" noise pcm:noise.raw >/dev/null || exit 1
"$play" --drive D=noise.cue --raw want.raw 'D:\Track01.cda' 2>/dev/null || fail "--raw of the noise failed"
parec --latency-msec=20 -d cdatest.monitor --format=s16le --rate=44100 --channels=2 --raw > heard.raw &
recorder=$!
sleep 0.5
began=$(date +%s%N)
"$play" --drive D=noise.cue --device pulse 'D:\Track01.cda' </dev/null 2>err.txt || fail "playing the noise: $(cat err.txt)"
took=$(( ($(date +%s%N) - began) / 1000000 ))
sleep 0.3
kill -INT "$recorder"; wait "$recorder" 2>/dev/null
audio_ms=$(( $(stat -c %s want.raw) * 1000 / 176400 ))
[ "$took" -ge $((audio_ms * 9 / 10)) ] || fail "$audio_ms ms of audio played in $took ms: not paced by the server"
# From an anchor 0.25 s after the first sound heard (whenever the play began), 4 s of it
# match the track within 1 a sample.
verdict=$(od -An -v -td2 -w4 want.raw heard.raw | awk -v want=$(( $(stat -c %s want.raw) / 4 )) '
  function near(a, b) { return a - b <= 1 && b - a <= 1 }
  NR <= want { l[NR] = $1; r[NR] = $2; next }
  { n = NR - want; hl[n] = $1; hr[n] = $2 }
  END {
    for (from = 1; from <= n && hl[from] <= 64 && hl[from] >= -64 && hr[from] <= 64 && hr[from] >= -64; from++) {}
    from += 11025; span = 4 * 44100
    if (n < from + span) { print "the recording holds " n " frames"; exit }
    for (j = 1; j + span <= want; j++) {
      for (k = 0; k < 32 && near(l[j + k], hl[from + k]) && near(r[j + k], hr[from + k]); k++) {}
      if (k == 32) break
    }
    if (j + span > want) { print "no place in the track matches the recording"; exit }
    for (k = 0; k < span; k++)
      if (!near(l[j + k], hl[from + k]) || !near(r[j + k], hr[from + k])) { bad++ }
    print bad ? bad " of " span " frames differ by more than 1" : "ok"
  }')
[ "$verdict" = ok ] || fail "the monitor heard other audio: $verdict"

# Without a terminal; $1: what stops the play.
stopped_by() {
  # A background job's SIGINT is ignored from the start; this one takes it.
  env --default-signal=INT "$play" --drive D=disc.cue --device pulse 'D:\Track01.cda' </dev/null 2>err.txt &
  local pid=$! rc
  sleep 1.5
  kill -0 "$pid" 2>/dev/null || fail "$1: cda-play ended before it was stopped: $(cat err.txt)"
  if [ "$1" = SIGINT ]; then kill -INT "$pid"; else kill "$server"; wait "$server" 2>/dev/null; server=; fi
  # A bound against a hang only: how soon it stops is the benchmark's to measure.
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { fail "$1: cda-play still runs 5 s later"; kill -KILL "$pid"; }
  wait "$pid"
  rc=$?
  [ "$rc" = "$2" ] || fail "$1: exit $rc, not $2: $(cat err.txt)"
  [ "$(wc -l < err.txt)" = 1 ] || fail "$1: not one line: $(cat err.txt)"
  grep -q "$3" err.txt || fail "$1: $(cat err.txt)"
}
stopped_by SIGINT 130 "^cda-play: stopped by SIGINT at sector "
stopped_by "the server stopping" 1 "^cda-play: cannot play: ALSA: 'pulse': lost the device: "

[ "$failures" = 0 ] && echo "all passed"
# The server's own account of a failed run: the scratch folder is emptied by the next run.
[ "$failures" = 0 ] || { echo "the sound server's log, its end:" >&2; tail -n 40 pulse.log >&2; }
exit $((failures > 0))
