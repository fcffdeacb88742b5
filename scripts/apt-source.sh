# shellcheck shell=bash
# What the scripts that fetch a Debian source package share: apt's source entries.
# Sourced by bash scripts that define die().

# apt knows the source package $1.
has_source() { apt-cache showsrc "$1" 2>/dev/null | grep -q "^Package: $1\$"; }

# A deb-src twin of every deb entry of the distribution's own sources, in a file of our
# own, so the system's files stay untouched.
add_deb_src() {
  local deb822=/etc/apt/sources.list.d/debian.sources classic=/etc/apt/sources.list
  if [ -f "$deb822" ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
      "$deb822" >/etc/apt/sources.list.d/cda-deb-src.sources
  elif [ -f "$classic" ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$classic" \
      >/etc/apt/sources.list.d/cda-deb-src.list
  else
    die "no apt sources found to derive a deb-src entry from"
  fi
}

# Makes apt know the source package $1: as root, a deb-src entry added where apt has none
# and its index updated. With $2 "fresh", a root caller updates the index even when apt
# knows the package: a stale index names files the mirror no longer has (404).
need_source() {
  local package=$1 fresh=${2:-}
  if has_source "$package" && { [ "$fresh" != fresh ] || [ "$(id -u)" -ne 0 ]; }; then
    return 0
  fi
  [ "$(id -u)" -eq 0 ] || die "apt has no source entry for $package; run as root to add one"
  if ! grep -qsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    add_deb_src
  fi
  apt-get update -qq
  has_source "$package" || die "apt-get cannot find the source package $package"
}
