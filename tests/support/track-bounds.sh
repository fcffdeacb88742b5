# Sourced by the tests written in shell. track_bounds N prints "START LENGTH" in sectors of
# track N of the disc $cue/$bin that cda-mkdisc wrote (one file, no pregaps: a track ends
# where the next begins, the last one at the end of the file); it fails for no such track.
track_bounds() {
  local total=$(( $(stat -c %s "$bin") / 2352 ))
  awk -v want="$1" -v total="$total" '
    $1 == "TRACK" { n = $2 + 0 }
    $1 == "INDEX" && $2 == "01" { split($3, t, ":"); start[n] = (t[1] * 60 + t[2]) * 75 + t[3] }
    END {
      if (!(want in start)) exit 1
      end = ((want + 1) in start) ? start[want + 1] : total
      print start[want], end - start[want]
    }' "$cue"
}
