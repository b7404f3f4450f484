#!/usr/bin/env python3
"""Rewrites PNG files in place to the form the plug-in ships: 8-bit RGBA,
not interlaced, an sRGB chunk right after the header and no other
ancillary chunk. The pixel data is kept byte for byte."""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    pos = len(SIGNATURE)
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload
            + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def normalise(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        sys.exit(f"{path}: not a PNG file")
    out = [SIGNATURE]
    for kind, payload in chunks(data):
        if kind == b"IHDR":
            _, _, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", payload)
            if depth != 8 or colour_type != 6 or interlace != 0:
                sys.exit(f"{path}: expected 8-bit RGBA without interlacing")
            out.append(chunk(kind, payload))
            out.append(chunk(b"sRGB", b"\x00"))  # perceptual rendering intent
        elif kind in (b"IDAT", b"IEND"):
            out.append(chunk(kind, payload))
        # every other chunk (bKGD, tEXt, pHYs, ...) is dropped
    with open(path, "wb") as f:
        f.write(b"".join(out))


if __name__ == "__main__":
    for name in sys.argv[1:]:
        normalise(name)
