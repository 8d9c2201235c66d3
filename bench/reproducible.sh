#!/usr/bin/env bash
# Two builds of the Debian package from one commit, at different paths, times, time zones and
# umasks, must give byte-identical .deb files (the time is SOURCE_DATE_EPOCH, from
# debian/changelog; no build path reaches the binary). Needs dpkg-buildpackage and debhelper;
# faketime, when there, puts the second build three days later.
#   bash bench/reproducible.sh [COMMIT]     (default: HEAD)
set -euo pipefail
source "$(dirname "$0")/../tests/package/lib.sh"
source "$(dirname "$0")/lib.sh"
commit=${1:-HEAD}
make_work reproducible

first=$(copy_tree "$work/first" "$commit")
second=$(copy_tree "$work/second/a/much/longer/path" "$commit")
build_package "$first"
later=()
if command -v faketime >/dev/null; then
  later=(faketime -f +3d)
else
  sleep 2
fi
(umask 077 && TZ=Asia/Tokyo LC_ALL=C.UTF-8 build_package "$second" "${later[@]}")

status=0
for deb in "$(dirname "$first")"/*.deb; do
  name=$(basename "$deb")
  other=$(dirname "$second")/$name
  if cmp -s "$deb" "$other"; then
    echo "same:   $name $(sha256sum <"$deb" | cut -c1-16)"
  else
    echo "differ: $name" >&2
    status=1
  fi
done
[ -n "$(strings "$first/debian/qcar/usr/bin/qcar" | grep -F "$work")" ] &&
  { echo "a build path is in the binary" >&2; status=1; }
exit "$status"
