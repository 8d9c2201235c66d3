#!/usr/bin/env bash
# The processor time a stream of keys costs qcar, in both terminal profiles: 100,000 keys at
# the lister that change nothing, 100,000 that page, 5 MB typed at its "A" prompt, and 20,000
# keys at that prompt one at a time, each waited for.
#   bench/keys.sh [QCAR]      QCAR: the binary to measure (default: build/qcar, built first)
# Needs python3 only. The streams come from a file, as a caller streaming bytes sends them (qcar
# reads them 4 KB at a time) and the screen goes to /dev/null; the keys one at a time go
# through a pseudo-terminal, each typed once the screen has answered the one before.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/lib.sh"
find_qcar "${1:-}"
make_work keys

cd "$work"
python3 - "$qcar" <<'PY'
import os, pty, resource, select, subprocess, sys, time

qcar = sys.argv[1]
with open("TAGLINES", "w", newline="") as f:
    for i in range(1, 46):
        f.write(f"Tagline number {i}\r\n")
# 100,000 keys that change nothing (x), 100,000 that page (+ and - by turns: 20 rows each), and
# "A" with 5 MB of a file name after it, which the prompt keeps to its first 255 characters.
streams = {
    "still": "x" * 100_000 + "q",
    "paging": "+-" * 50_000 + "q",
    "typed": "A" + "x" * (5 * 1024 * 1024),
}
for name, keys in streams.items():
    with open(name, "w") as f:
        f.write(keys)


# User and system seconds of a child.
def cpu_of(pid):
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_utime, usage.ru_stime


def streamed(charset, name):
    for leftover in os.listdir("."):
        if leftover.startswith("xxxx"):
            os.remove(leftover)
    with open(name, "rb") as keys, open(os.devnull, "wb") as null:
        child = subprocess.Popen([qcar, f"--charset={charset}", "/MENU"], stdin=keys,
                                 stdout=null, stderr=null)
        return cpu_of(child.pid)


# At the "A" prompt on a pseudo-terminal: a letter, then Backspace, by turns, each typed once
# the frame for the key before it has come.
def one_at_a_time(charset, count=20_000):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(qcar, [qcar, f"--charset={charset}", "/MENU"])

    def answer(timeout=10.0):
        got = b""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    got += os.read(fd, 65536)
                except OSError:
                    break
                if got:
                    # What is left of the frame comes at once.
                    while select.select([fd], [], [], 0.001)[0]:
                        got += os.read(fd, 65536)
                    return got
        return got

    answer()
    os.write(fd, b"A")
    answer()
    for i in range(count):
        os.write(fd, b"x" if i % 2 == 0 else b"\x7f")
        answer()
    os.write(fd, b"\x03")
    cpu = cpu_of(pid)
    os.close(fd)
    return cpu


rows = [
    ("100,000 keys that change nothing, streamed", lambda c: streamed(c, "still")),
    ("100,000 keys that page, streamed", lambda c: streamed(c, "paging")),
    ('5 MB typed at "A", streamed', lambda c: streamed(c, "typed")),
    ('20,000 keys at "A" one at a time (a letter, then Backspace)', one_at_a_time),
]
print("| keys | BBS profile: user + system | modern profile: user + system |")
print("|---|---|---|")
for what, measure in rows:
    cells = ["%.3f + %.3f s" % measure(charset) for charset in ("cp437", "utf8")]
    print(f"| {what} | {cells[0]} | {cells[1]} |", flush=True)
PY
