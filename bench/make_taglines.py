#!/usr/bin/env python3
"""Writes a tagline file of about the given size: CR LF lines of 20 to 79 characters."""
import random
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_taglines.py FILE BYTES")
    path, size = sys.argv[1], int(sys.argv[2])
    rng = random.Random(1994)
    words = ("modem sysop baud carrier tagline message echo node door upload download "
             "archive ansi screen keyboard cat coffee bug feature floppy disk").split()
    lines = []
    for n in range(50000):
        text = f"{n:05d} " + " ".join(rng.choice(words) for _ in range(rng.randint(2, 11)))
        lines.append(text[:79].encode() + b"\r\n")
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
