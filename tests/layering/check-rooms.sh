#!/usr/bin/env bash
# check-rooms.sh TREE ROOM... : fails, naming file:line, on each `#include "x.h"` in TREE
# whose header lives in a room after the includer's own. The rooms are TREE's folders from
# the bottom up; "." is the files at TREE's root. A header no room holds (a system's, another
# library's) is not ours to order; a file in a folder that no room names is an error, so a
# new folder has to be given its place.
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 TREE ROOM..." >&2
    exit 2
fi
tree=${1%/}
shift
rooms=("$@")
cd "$tree"

# The rank of the room a path (relative to the tree) lies in; empty when none holds it.
room_of() {
    local path=$1 top=${1%%/*} i
    [[ $path == */* ]] || top=.
    for i in "${!rooms[@]}"; do
        if [[ ${rooms[i]} == "$top" ]]; then
            echo "$i"
            return
        fi
    done
}

# Where each header lies, by the name an include gives: its path from the tree's root, or its
# file name; a path from the includer's own folder is tried first.
declare -A header_room
files=()
while IFS= read -r -d '' f; do
    f=${f#./}
    rank=$(room_of "$f")
    if [[ -z $rank ]]; then
        echo "$tree/$f: in a folder that is no room of ${rooms[*]}" >&2
        exit 1
    fi
    files+=("$f")
    case $f in
    *.h | *.hpp)
        header_room[$f]=$rank
        header_room[${f##*/}]=$rank
        ;;
    esac
done < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print0 | sort -z)

found=0
for f in "${files[@]}"; do
    own=$(room_of "$f")
    while IFS=: read -r line name; do
        there=
        [[ $f == */* ]] && there=${header_room[${f%/*}/$name]:-}
        [[ -n $there ]] || there=${header_room[$name]:-}
        if [[ -n $there ]] && ((there > own)); then
            echo "$tree/$f:$line: includes \"$name\" from ${rooms[there]}/, above ${rooms[own]}/"
            found=$((found + 1))
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done

if ((found)); then
    echo "$found include(s) run up the rooms ${rooms[*]} of $tree" >&2
    exit 1
fi
echo "every include of $tree runs down the rooms ${rooms[*]}"
