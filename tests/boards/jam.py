#!/usr/bin/env python3
"""jam.py BASE SUBJECT: the stored text of the last message with SUBJECT in the JAM message
base BASE (the path without .jhr/.jdt), written to standard output byte for byte. Exit status 1
when no such message is stored.

JAM keeps each message's header in BASE.jhr (a 1024-byte file header, then per message a
76-byte fixed part and its subfields) and its text in BASE.jdt at the header's offset.
"""
import struct
import sys

FIXED = struct.Struct("<4sHHIIIIIIIIIIIIIIIII")
SUBJECT, SENDER = 6, 2


def messages(base):
    with open(base + ".jhr", "rb") as f:
        headers = f.read()
    at = 1024
    while at + FIXED.size <= len(headers):
        fields = FIXED.unpack_from(headers, at)
        if fields[0] != b"JAM\0":
            break
        subfield_len, attribute, offset, length = fields[3], fields[14], fields[16], fields[17]
        subfields = {}
        sub = at + FIXED.size
        end = sub + subfield_len
        while sub + 8 <= end:
            lo, _hi, size = struct.unpack_from("<HHI", headers, sub)
            subfields[lo] = headers[sub + 8:sub + 8 + size]
            sub += 8 + size
        yield subfields, attribute, offset, length
        at = end


def main():
    base, subject = sys.argv[1], sys.argv[2].encode("cp437")
    found = None
    for subfields, attribute, offset, length in messages(base):
        deleted = attribute & 0x80000000
        if subfields.get(SUBJECT) == subject and not deleted:
            found = (offset, length)
    if found is None:
        sys.exit(1)
    with open(base + ".jdt", "rb") as f:
        f.seek(found[0])
        sys.stdout.buffer.write(f.read(found[1]))


if __name__ == "__main__":
    main()
