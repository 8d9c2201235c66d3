#!/usr/bin/env bash
# Builds the Debian package, installs it, and checks what a user gets: qcar on PATH, its manual
# page, and a default run on the sample taglines. Needs root (dpkg -i); run by .ci/run.
#   bash tests/package_test.sh [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}
cmake -S "$root" -B "$build" -DQCAR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target qcar >/dev/null
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/qcar_*.deb)
# Some images keep manual pages out of every package; this one's page is part of the test.
dpkg -i --path-include='/usr/share/man/*' "$deb" >/dev/null
trap 'dpkg -r qcar >/dev/null 2>&1 || true' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

command -v qcar >/dev/null || fail "qcar is not on PATH"
qcar --version | grep -q '^qcar 1.06' || fail "qcar --version"
command -v qcar-tag >/dev/null || fail "qcar-tag is not on PATH"
command -v qcar-editor >/dev/null || fail "qcar-editor is not on PATH"
command -v qcar-magicka >/dev/null || fail "qcar-magicka is not on PATH"
man -w qcar >/dev/null 2>&1 || fail "man qcar finds no page"
man qcar 2>/dev/null | grep -q "put a tagline under a bulletin-board message" || fail "man qcar shows no page"

work=$(mktemp -d /tmp/qcar-package-XXXXXX)
cp /usr/share/qcar/TAGLINES "$work/"
(cd "$work" && qcar --charset=cp437 </dev/null >/dev/null) || fail "a default run failed"
grep -q -- '--- QCAR v1.6 \[R\]' "$work/THETAG.TXT" 2>/dev/null || fail "a default run wrote no tag"
# The glue finds the file it sources beside it.
printf 'Hello.\r\n' >"$work/MSGTMP"
(cd "$work" && qcar-tag MSGTMP </dev/null >/dev/null) ||
  fail "qcar-tag failed"
grep -q -- '--- QCAR v1.6 \[R\]' "$work/MSGTMP" || fail "qcar-tag put no tag in the message"
rm -rf "$work"

[ "$failures" -eq 0 ] || exit 1
echo "package ok: $(basename "$deb")"
