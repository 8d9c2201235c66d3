#!/usr/bin/env python3
"""Writes a tagline file of about the given size: lines of 20 to 79 characters, ended by CR LF,
or by LF alone (as Linux editors write them) when the third argument is "lf"."""
import random
import sys


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["lf"]):
        sys.exit("usage: make_taglines.py FILE BYTES [lf]")
    path, size = sys.argv[1], int(sys.argv[2])
    end = b"\n" if sys.argv[3:] == ["lf"] else b"\r\n"
    rng = random.Random(1994)
    words = ("modem sysop baud carrier tagline message echo node door upload download "
             "archive ansi screen keyboard cat coffee bug feature floppy disk").split()
    lines = []
    for n in range(50000):
        text = f"{n:05d} " + " ".join(rng.choice(words) for _ in range(rng.randint(2, 11)))
        lines.append(text[:79].encode() + end)
    block = b"".join(lines)
    with open(path, "wb") as out:
        written = 0
        while written + len(block) <= size:
            out.write(block)
            written += len(block)
        rest = block[: size - written]
        out.write(rest[: rest.rfind(b"\n") + 1])


if __name__ == "__main__":
    main()
