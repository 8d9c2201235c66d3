#!/usr/bin/env bash
# The Debian package as a sysop meets it: built with dpkg-buildpackage from a copy of the tree,
# checked by lintian (any error or warning fails), installed with apt, used in a fresh folder,
# and purged, leaving nothing behind. Needs root (apt), debhelper and lintian; run by .ci/run.
#   bash tests/package/install_test.sh [WORK-FOLDER]    (default: build-package/ in the tree)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=${1:-$package_root/build-package}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$(copy_tree "$work")
build_package "$tree"
deb=$work/qcar_${package_version}_$(dpkg --print-architecture).deb
changes=$work/qcar_${package_version}_$(dpkg --print-architecture).changes
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }

# lintian: nothing at error or warning level (its notes and pedantic tags are shown, not held).
lintian --fail-on error,warning --info "$changes" || fail "lintian reports errors or warnings"

# Every program has its manual page, compressed as Debian installs them.
listing=$(dpkg-deb -c "$deb")
for program in qcar qcar-tag qcar-editor qcar-magicka; do
  grep -q " ./usr/bin/$program\$" <<<"$listing" || fail "$program is not in /usr/bin"
  grep -q " ./usr/share/man/man1/$program.1.gz\$" <<<"$listing" ||
    fail "$program has no compressed manual page"
done
grep -q '/usr/bin/qcar-beside.sh' <<<"$listing" && fail "the sourced helper is on the PATH"

# Some images keep manual pages and documentation out of every package (dpkg's path-exclude);
# for this test the package goes in whole.
excludes=$(grep -ls '^path-exclude' /etc/dpkg/dpkg.cfg.d/* 2>/dev/null || true)
mkdir -p "$work/excludes"
for f in $excludes; do mv "$f" "$work/excludes/"; done
restore_excludes() {
  for f in "$work"/excludes/*; do [ -e "$f" ] && mv "$f" /etc/dpkg/dpkg.cfg.d/; done
  return 0
}
fresh=""
purge() { apt-get purge -y -qq qcar >/dev/null 2>&1 || true; }
trap 'purge; restore_excludes; [ -z "$fresh" ] || rm -rf "$fresh"' EXIT

export DEBIAN_FRONTEND=noninteractive
apt install -y -q "$deb" >"$work/apt-install.log" 2>&1 ||
  { cat "$work/apt-install.log" >&2; exit 1; }
installed=$(dpkg-query -W -f='${Version}' qcar)
[ "$installed" = "$package_version" ] || fail "installed version $installed, not $package_version"

# What a sysop does first: the version, a manual page, a random tag from the installed sample in
# a new folder, as the ordinary user nobody would too.
qcar --version | grep -q "^qcar $package_version " || fail "qcar --version: $(qcar --version)"
for program in qcar qcar-tag qcar-editor qcar-magicka; do
  man -w "$program" >/dev/null 2>&1 || fail "man $program finds no page"
done
man qcar 2>/dev/null | grep -q "put a tagline under a bulletin-board message" ||
  fail "man qcar shows no page"
man qcar 2>/dev/null | grep -q "qcar-editor(1)" || fail "man qcar names no qcar-editor(1)"
# Every file of the package that a manual page sends its reader to is there, by that name.
for program in qcar qcar-tag qcar-editor qcar-magicka; do
  for path in $(zcat "/usr/share/man/man1/$program.1.gz" | grep -o '/usr/share/[^ ,;)]*'); do
    [ -e "$path" ] || fail "man $program names $path, which the package does not install"
  done
done

fresh=$(mktemp -d /tmp/qcar-package-XXXXXX)
chmod 755 "$fresh"
cp /usr/share/qcar/TAGLINES "$fresh/"
(cd "$fresh" && qcar --charset=cp437 </dev/null >/dev/null) || fail "a random run failed"
tag=$(sed -n 's/^\.\.\. \(.*\)\r$/\1/p' "$fresh/THETAG.TXT" 2>/dev/null)
awk -v tag="$tag" -f "$package_root/tests/sample_tag.awk" /usr/share/qcar/TAGLINES ||
  fail "a random run wrote no tag from the sample: $tag"
# The glue, run through a symlink on the PATH as sysops install it, as another user.
mkdir "$fresh/links" "$fresh/node"
ln -s /usr/bin/qcar-editor "$fresh/links/qcar-editor"
cp /usr/share/qcar/TAGLINES "$fresh/node/"
chown -R nobody "$fresh/node" 2>/dev/null || true
(cd "$fresh/node" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env PATH="$fresh/links:/usr/bin:/bin" qcar-editor MSGTMP -- \
  sh -c 'printf "Hello.\r\n" >"$1"' editor MSGTMP </dev/null >/dev/null) ||
  fail "qcar-editor through a symlink failed"
grep -q -- '--- QCAR v1.6 \[R\]' "$fresh/node/MSGTMP" || fail "qcar-editor put no tag in the message"
rm -rf "$fresh"
fresh=""

# Purged, it leaves nothing: no file of its own, no folder it made, no trace in dpkg.
files=$(dpkg-query -L qcar | grep -v '^/\.$')
apt-get purge -y -qq qcar >"$work/apt-purge.log" 2>&1 || { cat "$work/apt-purge.log" >&2; exit 1; }
trap restore_excludes EXIT
status=$(dpkg-query -W -f='${db:Status-Status}' qcar 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "qcar is $status after the purge"
for f in $files; do
  case $f in
    /usr | /usr/bin | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1 | \
      /usr/share/lintian | /usr/share/lintian/overrides) ;;
    *) [ -e "$f" ] && fail "$f is left after the purge" ;;
  esac
done

[ "$failures" -eq 0 ] || exit 1
echo "package ok: $(basename "$deb") (lintian clean, installed, used, purged)"
