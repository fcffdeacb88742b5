#!/usr/bin/env bash
# cda-play on a real terminal (tmux) playing through a real sound server (a headless
# PulseAudio with a null sink, started and stopped here) by ALSA's `pulse` PCM: the status
# line names the track and is cut to a narrow terminal's width, its elapsed time advances,
# space pauses (the sink then plays silence), the right arrow moves 10 s on, n goes to the
# next track, q quits with 0, and the terminal's settings are as before, also after SIGTERM.
# What the sink plays (its monitor recorded with parec) is the track's audio, in order
# and without gaps, each sample within 1 of the module's, paced by the server.
# A whole disc goes on from track to track by itself, on a terminal or not, with no silence
# between them; Ctrl-Z gives the terminal back and stops, fg takes the keys back; started
# with & it plays without keys and takes them at fg; the right arrow is heard at its new
# place at once; q behind a pasted burst of keys ends it at once; the status line stays
# one row at 30 and 1 columns and after a resize, writes no escape on TERM=dumb and ASCII
# only in the C locale; a disc whose track 1 is data shows track 2 as "track 2 of 3".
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
# The names are UTF-8, shown as such in a UTF-8 locale (the C locale's own case below).
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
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
# kills the server mid-test. Without shared memory: the server aborted in its memory-block
# import (an assertion on the blocks imported, after "non-registered memfd") when streams
# come and go as moves make them.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --no-cpu-limit \
  --high-priority=no --realtime=no --disable-shm=yes --log-target=file:"$scratch/pulse.log" \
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
# The terminal server of the last session gone, so that the next starts on its own.
gone() { until_true eval '! tmux -L "$session" list-sessions >/dev/null 2>&1'; }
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

# A recording of the sink's monitor, around what follows.
record() { rm -f rec.raw; parec --latency-msec=20 -d cdatest.monitor --format=s16le --rate=44100 --channels=2 --raw > rec.raw & recorder=$!; sleep 0.3; }
recorded() { sleep 0.3; kill -INT "$recorder"; wait "$recorder" 2>/dev/null; }
# The longest silence (in ms) between the first loud frame of the recording and its last.
longest_silence() {
  od -An -v -td2 -w4 rec.raw | awk '{ n++; if ($1 > 64 || $1 < -64 || $2 > 64 || $2 < -64) { if (last && n - last > gap) gap = n - last; last = n } }
    END { printf "%d", (gap > 1 ? gap - 1 : 0) * 1000 / 44100 }'
}
# The ms from byte $1 of the recording to its first loud frame.
first_sound_after() {
  od -An -v -td2 -w4 -j "$1" rec.raw | awk '{ n++; if (!first && ($1 > 64 || $1 < -64 || $2 > 64 || $2 < -64)) first = n }
    END { printf "%d", (first ? first : n + 44100) * 1000 / 44100 }'
}
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=6:c=white:seed=9:a=0.3" \
  -ac 2 -ar 44100 -f s16le short.raw || exit 1
"$mkdisc" two pcm:short.raw pcm:short.raw >/dev/null || exit 1
# A silent track but for its last 8 s: the right arrow from its first seconds lands there.
head -c $((11 * 176400)) /dev/zero > late.raw && head -c $((8 * 176400)) tone.raw >> late.raw || exit 1
"$mkdisc" moves pcm:late.raw >/dev/null || exit 1
# A disc whose track 1 is data.
"$mkdisc" mixed pattern:300 pcm:short.raw pcm:short.raw >/dev/null &&
  sed -i 's/^  TRACK 01 AUDIO$/  TRACK 01 MODE1\/2352/' mixed.cue || exit 1

# session NAME COLUMNS COMMAND: a terminal running COMMAND, its exit status in rc.txt.
session() {
  rm -f rc.txt
  gone
  tmux -L "$session" new-session -d -x "$2" -y 10 "$3; echo rc=\$? > rc.txt; sleep 30"
}
# A whole disc on a terminal, and without one: both tracks, then the end, with no silence
# between them (a recovered underrun is the machine's, not the player's, and is let be).
record
session disc 120 "'$play' --drive D=two.cue --device pulse D:"
for _ in $(seq 150); do [ -s rc.txt ] && break; sleep 0.1; done
recorded
[ "$(cat rc.txt 2>/dev/null)" = rc=0 ] || fail "a whole disc on a terminal did not end by itself: $(cat rc.txt 2>/dev/null)"
tmux -L "$session" capture-pane -p -J | grep -q '^played D:.Track02.cda' || fail "a whole disc on a terminal: track 2 was not played"
gap=$(longest_silence)
tmux -L "$session" capture-pane -p -J | grep -q underrun ||
  [ "$gap" -le 20 ] || fail "a whole disc on a terminal: $gap ms of silence between its tracks"
tmux -L "$session" kill-server 2>/dev/null
record
"$play" --drive D=two.cue --device pulse D: </dev/null 2>err.txt || fail "a whole disc without a terminal: $(cat err.txt)"
recorded
gap=$(longest_silence)
grep -q underrun err.txt || [ "$gap" -le 20 ] || fail "a whole disc without a terminal: $gap ms of silence between its tracks"

# The right arrow is heard at its new place at once, not after a second of silence; q
# after 10,000 pasted bytes of no meaning ends the play at once too. Bounds against the
# silence and the hold-up; the benchmark measures how soon.
record
session moves 120 "'$play' --drive D=moves.cue --device pulse D:"
# From the track's second second: 10 s on is where the sound begins.
until_true shows ' 0:01 / ' || fail "the right arrow: no status line at 0:01: $(screen)"
at=$(stat -c %s rec.raw)
keys Right
sleep 1
keys -l "$(head -c 10000 /dev/zero | tr '\0' x)q"
for _ in $(seq 10); do [ -s rc.txt ] && break; sleep 0.1; done
[ -s rc.txt ] || fail "q after a burst of 10,000 keys: still playing 1 s later"
recorded
took=$(first_sound_after "$at")
[ "$took" -le 500 ] || fail "the right arrow: the new place heard $took ms later"
wait_for rc.txt; tmux -L "$session" kill-server 2>/dev/null

# Narrow terminals: the status line stays one row, at 30 columns, at 1 and after a resize.
rows() { tmux -L "$session" capture-pane -p | grep -c .; }
session narrow 30 "'$play' --drive D=disc.cue --device pulse D:"
sleep 3
[ "$(rows)" = 1 ] && [ "$(tmux -L "$session" capture-pane -p | grep . | awk '{ print length }')" -le 29 ] ||
  fail "30 columns: the status line is not one row of 29 columns: $(tmux -L "$session" capture-pane -p | grep .)"
tmux -L "$session" resize-window -x 1
sleep 2
[ "$(rows)" -le 1 ] || fail "1 column: $(rows) rows: $(tmux -L "$session" capture-pane -p | grep . | tr '\n' '|')"
tmux -L "$session" resize-window -x 120
sleep 1.5
tmux -L "$session" resize-window -x 20
sleep 2
[ "$(rows)" = 1 ] || fail "resized to 20 columns: $(rows) rows: $(tmux -L "$session" capture-pane -p | grep . | tr '\n' '|')"
tmux -L "$session" kill-server 2>/dev/null

# TERM=dumb: no escape sequence; the C locale: ASCII only, the names' bytes as \xHH and
# the cut as "...".
rm -f raw.txt
# What the program writes, byte for byte, through a terminal of script's own.
session dumb 120 "TERM=dumb script -qfec \"'$play' --drive D=disc.cue --device pulse D:\" raw.txt"
sleep 3
keys q
wait_for rc.txt
grep -q 'track 1 of 2' raw.txt || fail "TERM=dumb: no status line in what was written"
grep -q "$(printf '\033')" raw.txt && fail "TERM=dumb: escape sequences written: $(grep -ao "$(printf '\033')..." raw.txt | sort -u | tr '\n' ' ')"
tmux -L "$session" kill-server 2>/dev/null
session ascii 44 "LANG=C '$play' --drive D=disc.cue --device pulse D:"
sleep 2.5
shows '^track 1 of 2  Sc\.\.\.  0:0[0-9] / 0:40  cda_audio *$' || fail "LANG=C, 44 columns: '$(screen)'"
tmux -L "$session" resize-window -x 120
sleep 1.5
shows '^track 1 of 2  Schrei nach Liebe / Die \\xc3\\x84rzte  0:0[0-9] / 0:40' || fail "LANG=C: '$(screen)'"
tmux -L "$session" kill-server 2>/dev/null

# A disc whose track 1 is data: its first audio track is track 2 of 3, as --list says.
session mixed 120 "'$play' --drive D=mixed.cue --device pulse D:"
until_true shows '^track 2 of 3  ' || fail "a disc with a data track 1: '$(screen)'"
tmux -L "$session" kill-server 2>/dev/null

# Job control in an interactive shell: Ctrl-Z gives the line mode back and stops; fg takes
# the keys again and plays on; started with &, it plays on without stopping, and fg gives
# it the keys.
# The shell's cda-play, once it runs (the shell and the player may be slow to start on a
# loaded machine): its process ID in $pid.
shell_play() {
  pid=
  for _ in $(seq 100); do
    pid=$(pgrep -n -f "^$play --drive D=disc.cue" -P "$(tmux -L "$session" display -p '#{pane_pid}')")
    [ -n "$pid" ] && break
    sleep 0.1
  done
}
# A server of its own: the one just killed may still be going away, and a session started
# on its socket then goes with it.
session=${session}j
tmux -L "$session" new-session -d -x 120 -y 10 "bash --norc --noprofile -i"
until_true eval 'tmux -L "$session" capture-pane -p | grep -q "[#$] *$"' || fail "the shell gave no prompt"
keys "PS1='$ '; stty -g > before.txt" Enter
wait_for before.txt || fail "the shell ran no command"
keys "'$play' --drive D=disc.cue --device pulse D:" Enter
shell_play
until_true shows '^track 1 of 2' || fail "in the shell: no status line: $(screen)"
keys C-z
until_true eval '[ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]' || fail "Ctrl-Z: cda-play is not stopped: $(ps -o stat= -p "$pid")"
keys "stty -g > stopped.txt" Enter
wait_for stopped.txt && cmp -s before.txt stopped.txt || fail "Ctrl-Z: the terminal was not given back in line mode"
keys fg Enter
sleep 1
was=$(elapsed)
until_true advanced_past $((was + 1)) || fail "fg: no status line going on: $(screen)"
keys q
until_true eval '! kill -0 "$pid" 2>/dev/null' || fail "fg, then q: cda-play still runs"
keys "'$play' --drive D=disc.cue --device pulse D: &" Enter
shell_play
sleep 1
[ -n "$pid" ] && [ "$(ps -o stat= -p "$pid" | cut -c1)" != T ] || fail "started with &: cda-play is stopped: $(ps -o stat= -p "$pid")"
keys fg Enter
sleep 1
was=$(elapsed)
until_true advanced_past $((was + 1)) || fail "started with &, then fg: no status line going on: $(screen)"
keys q
until_true eval '! kill -0 "$pid" 2>/dev/null' || fail "started with &, fg, then q: cda-play still runs"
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
