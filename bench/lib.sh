# What the benchmarks share: the qcar they measure, and a folder of their own for the run.
# Sourced by a benchmark once it has set root to the checkout's top folder.

# Sets qcar to the real path of the binary named, or else to build/qcar, built for release
# first.
find_qcar() {  # [binary]
  if [ -n "${1:-}" ]; then
    qcar=$(realpath "$1")
    return
  fi
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" --target qcar -j"$(nproc)" >/dev/null
  qcar="$root/build/qcar"
}

# Sets work to a new folder, /tmp/qcar-NAME-XXXXXX, that goes when the benchmark ends.
make_work() {  # name
  work=$(mktemp -d "/tmp/qcar-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
