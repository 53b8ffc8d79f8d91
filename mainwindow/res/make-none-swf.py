#!/usr/bin/env python3
"""Writes none.swf, the blank movie the preview pane loads to show nothing:
one white frame of 550 x 400 pixels, 12 frames a second, no content."""
import struct
import sys


def bits(values, width):
    """Packs a list of (value, bit count) pairs, most significant bit first."""
    text = "".join(format(v & ((1 << n) - 1), "0%db" % n) for v, n in values)
    text += "0" * (-len(text) % 8)
    return bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8))


def tag(code, body=b""):
    return struct.pack("<H", code << 6 | len(body)) + body


def main(path):
    n = 15  # enough for 11000 twips as a signed field
    frame = bits([(n, 5), (0, n), (550 * 20, n), (0, n), (400 * 20, n)], 8)
    body = frame + struct.pack("<HH", 12 << 8, 1)
    body += tag(9, b"\xff\xff\xff")  # SetBackgroundColor: white
    body += tag(1)                   # ShowFrame
    body += tag(0)                   # End
    header = b"FWS" + bytes([6]) + struct.pack("<I", 8 + len(body))
    with open(path, "wb") as out:
        out.write(header + body)


if __name__ == "__main__":
    main(sys.argv[1])
