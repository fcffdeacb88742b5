#!/usr/bin/env bash
# `scripts/install-deps.sh --check`, which `make install` runs: it names each package that
# is missing and the command that installs it, exits 1, and never runs apt-get or dpkg,
# root or not; with nothing missing it says nothing. dpkg-query, apt-get and dpkg are
# stand-ins on PATH here, the first answering "missing" for the packages in MISSING.
# Usage: install_deps_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
die() { echo "install_deps_test: $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p in $MISSING; do case " $* " in *" $p "*) exit 1 ;; esac; done
printf 'install ok installed'
STUB
for tool in apt-get dpkg; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\nexit 0\n' "$tool" "$scratch" >"$scratch/bin/$tool"
done
chmod +x "$scratch"/bin/*
check() { PATH="$scratch/bin:$PATH" MISSING="$1" "$src/scripts/install-deps.sh" --check build 2>&1; }

out=$(check "") || die "nothing missing, yet: $out"
[ -z "$out" ] || die "nothing missing, yet it says: $out"
status=0
out=$(check "libdiscid-dev cmake") || status=$?
[ "$status" -eq 1 ] || die "two missing: exit status $status"
grep -q '^missing Debian packages: cmake libdiscid-dev$' <<<"$out" || die "two missing, it says: $out"
grep -q 'scripts/install-deps.sh build' <<<"$out" || die "no command to install them: $out"
[ ! -e "$scratch/ran" ] || die "it ran: $(cat "$scratch/ran")"
# The test packages are not what `make install` needs.
out=$(check "googletest libbenchmark-dev") || die "the tests' packages missing stopped the check: $out"
echo "install_deps_test: ok"
