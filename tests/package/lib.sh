# Building the Debian package from a copy of the project, as dpkg-buildpackage does it: the
# copy's folder is qcar-VERSION, and the .deb files land beside it. Sourced by
# tests/package/install_test.sh and bench/reproducible.sh.
package_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
package_version=$(sed -n '1s/^qcar (\([^)]*\)).*/\1/p' "$package_root/debian/changelog")

# copy_tree FOLDER [COMMIT]: the project's files in FOLDER/qcar-VERSION (printed): those of
# COMMIT, or else the working tree's files that git tracks or would track (new ones too).
copy_tree() {
  local tree=$1/qcar-$package_version
  mkdir -p "$tree"
  if [ -n "${2:-}" ]; then
    git -C "$package_root" archive "$2" | tar -x -C "$tree"
  else
    (cd "$package_root" && git ls-files -z --cached --others --exclude-standard |
      xargs -0 sh -c 'for f do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
      xargs -0 cp --parents -t "$tree")
  fi
  printf '%s\n' "$tree"
}

# build_package TREE [COMMAND...]: dpkg-buildpackage -us -uc -b in TREE (under COMMAND, such as
# faketime, when given), its log in TREE.log.
build_package() {
  local tree=$1
  shift
  (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" "$@" dpkg-buildpackage -us -uc -b) \
    >"$tree.log" 2>&1 || { tail -n 40 "$tree.log" >&2; return 1; }
}
