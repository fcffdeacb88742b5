# Sourced by drive-test.sh. text_packs FILE TRACKS TITLE... -- PERFORMER...: writes the
# CD-Text packs of block 0 (ISO-8859-1, English) with READ TOC format 5's 4-byte header,
# one title and one performer for the disc (first) and each of TRACKS tracks.
crc16() {
  local c=0 b i
  for b in "$@"; do
    c=$((c ^ (b << 8)))
    for i in 1 2 3 4 5 6 7 8; do c=$(((c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1) & 0xffff)); done
  done
  echo $((c ^ 0xffff))
}

# pack TYPE TRACK POSITION BYTE... (12 of them)
pack() {
  local bytes=("$1" "$2" "$seq" "$3" "${@:4}") crc
  crc=$(crc16 "${bytes[@]}")
  packs+=("${bytes[*]} $((crc >> 8)) $((crc & 255))")
  seq=$((seq + 1))
}

# text_field TYPE STRING...: the packs of one kind of text, a string a track from the disc's on.
text_field() {
  local type=$1 track=0 chunk=() first_track=0 first_position=0 s c k
  shift
  for s in "$@"; do
    for ((k = 0; k <= ${#s}; k++)); do
      [ ${#chunk[@]} != 0 ] || first_track=$track first_position=$((k > 15 ? 15 : k))
      if [ "$k" = ${#s} ]; then c=0; else printf -v c %d "'${s:k:1}"; fi
      chunk+=("$c")
      if [ ${#chunk[@]} = 12 ]; then
        pack "$type" "$first_track" "$first_position" "${chunk[@]}"
        chunk=()
      fi
    done
    track=$((track + 1))
  done
  if [ ${#chunk[@]} != 0 ]; then
    while [ ${#chunk[@]} -lt 12 ]; do chunk+=(0); done
    pack "$type" "$first_track" "$first_position" "${chunk[@]}"
  fi
}

text_packs() {
  local file=$1 tracks=$2 titles=() performers=() n_titles n_performers
  shift 2
  while [ "$1" != -- ]; do titles+=("$1"); shift; done
  shift
  performers=("$@")
  packs=() seq=0
  text_field $((0x80)) "${titles[@]}"
  n_titles=${#packs[@]}
  text_field $((0x81)) "${performers[@]}"
  n_performers=$((${#packs[@]} - n_titles))
  local last=$((seq + 2))
  # The size information: character code, first and last track, copyright, the packs of
  # each type 0x80 to 0x8F, the last sequence number of each block, each block's language.
  pack $((0x8f)) 0 0 0 1 "$tracks" 0 "$n_titles" "$n_performers" 0 0 0 0 0 0
  pack $((0x8f)) 1 0 0 0 0 0 0 0 0 3 "$last" 0 0 0
  pack $((0x8f)) 2 0 0 0 0 0 9 0 0 0 0 0 0 0
  local bytes=$((${#packs[@]} * 18 + 2)) octal=""
  for b in $((bytes >> 8)) $((bytes & 255)) 0 0 ${packs[*]}; do octal+=$(printf '\\%03o' "$b"); done
  printf "$octal" >"$file"
}
