"""PNG writing and reading with the standard library only.

Written files are deterministic: no timestamps, no text chunks, one IDAT, zlib level 9, filter
chosen per row by the usual minimum-sum heuristic. The reader handles what the writer writes
(8-bit greyscale, RGB, RGBA, no interlace) plus palette-free greyscale-alpha, which is all the
preview needs.
"""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def encode_png(width, height, rows, channels=4):
    """rows: list of `height` bytes objects, top row first, each width * channels long."""
    color_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    raw = bytearray()
    prev = bytes(width * channels)
    bpp = channels
    for row in rows:
        row = bytes(row)
        candidates = []
        # 0 none, 1 sub, 2 up: enough to keep flat art small without slowing the tools down.
        sub = bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(len(row)))
        up = bytes((row[i] - prev[i]) & 0xFF for i in range(len(row)))
        for kind, data in ((0, row), (1, sub), (2, up)):
            score = sum(v if v < 128 else 256 - v for v in data)
            candidates.append((score, kind, data))
        score, kind, data = min(candidates, key=lambda c: (c[0], c[1]))
        raw.append(kind)
        raw += data
        prev = row
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def write_png(path, width, height, rows, channels=4):
    with open(path, "wb") as f:
        f.write(encode_png(width, height, rows, channels))


def read_png(path):
    """Returns (width, height, rows as lists of RGBA tuples, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos = 8
    idat = bytearray()
    width = height = color_type = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or color_type == 3:
                raise ValueError(path + ": only 8-bit, non-interlaced, non-palette PNGs are read")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 4: 2, 2: 3, 6: 4}[color_type]
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
        prev = line
        out = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if channels == 1:
                out.append((px[0], px[0], px[0], 255))
            elif channels == 2:
                out.append((px[0], px[0], px[0], px[1]))
            elif channels == 3:
                out.append((px[0], px[1], px[2], 255))
            else:
                out.append(tuple(px))
        rows.append(out)
    return width, height, rows
