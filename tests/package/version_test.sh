#!/usr/bin/env bash
# The version has one home, CMake's project version: the program prints it, and every manual
# page and debian/changelog must say the same.
#   bash tests/package/version_test.sh VERSION PATH-TO-QCAR
set -euo pipefail
version=$1
qcar=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

printed=$("$qcar" --version)
[ "${printed%% (*}" = "qcar $version" ] || fail "qcar --version prints \"$printed\""
pages=0
for page in "$root"/man/*.1; do
  pages=$((pages + 1))
  # .TH NAME SECTION DATE SOURCE: the source is "qcar VERSION".
  source=$(sed -n 's/^\.TH [^ ]* [0-9] "[^"]*" "\([^"]*\)".*/\1/p' "$page")
  [ "$source" = "qcar $version" ] || fail "$(basename "$page") says \"$source\""
done
[ "$pages" -ge 4 ] || fail "only $pages manual pages"
entry=$(sed -n '1s/^qcar (\([^)]*\)).*/\1/p' "$root/debian/changelog")
[ "$entry" = "$version" ] || fail "debian/changelog's last entry is $entry"

[ "$failures" -eq 0 ] || exit 1
echo "ok: version $version everywhere"
