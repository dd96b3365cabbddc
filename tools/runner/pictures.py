"""The kit's window pictures: reading and writing 8-bit PNG files, and the
difference of two pictures with the changed pixels highlighted.

Pictures are handled as (width, height, rows), each row `width * 3` bytes of RGB.
The reader takes 8-bit grey, grey+alpha, RGB and RGBA, non-interlaced (alpha is
dropped); rows the kit writes are unfiltered and cost nothing to read, the other
filters are undone in Python, slowly but correctly.
"""
import os
import re
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type -> samples per pixel
HIGHLIGHT = b"\xff\x00\xff"
# Unchanged pixels are shown washed out, so that the highlighted ones stand out.
_FADE = bytes(160 + value * 95 // 255 for value in range(256))
_CHANGED = re.compile(rb"[^\x00]+")


# Larger than any window a screen can hold; a picture declaring more is refused
# before anything is decoded.
MAX_SIDE = 8192
MAX_FILE_BYTES = 256 * 1024 * 1024


class PictureError(ValueError):
    pass


def picture_files(folder):
    """{program: [path of <program>.<n>.png, in n order]} of a results folder."""
    found = {}
    pattern = re.compile(r"([a-z][a-z0-9_]*)\.([1-9][0-9]{0,3})\.png")
    for name in os.listdir(folder):
        match = pattern.fullmatch(name)
        if match:
            found.setdefault(match.group(1), []).append((int(match.group(2)), os.path.join(folder, name)))
    return {program: [path for _, path in sorted(paths)] for program, paths in found.items()}


def _unfilter(kind, row, previous, step):
    if kind == 0:
        return row
    out = bytearray(row)
    if kind == 1:
        for i in range(step, len(out)):
            out[i] = (out[i] + out[i - step]) & 0xFF
    elif kind == 2:
        for i in range(len(out)):
            out[i] = (out[i] + previous[i]) & 0xFF
    elif kind == 3:
        for i in range(len(out)):
            left = out[i - step] if i >= step else 0
            out[i] = (out[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(len(out)):
            a = out[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    else:
        raise PictureError(f"unknown row filter {kind}")
    return bytes(out)


def _to_rgb(row, channels, width):
    if channels == 3:
        return row
    rgb = bytearray(width * 3)
    if channels == 4:
        for c in range(3):
            rgb[c::3] = row[c::4]
    else:  # grey, or grey and alpha
        grey = row[0::channels]
        for c in range(3):
            rgb[c::3] = grey
    return bytes(rgb)


def read_png(path, top=None):
    """(width, height, rows) of an 8-bit non-interlaced PNG file; with `top`, only
    its first `top` rows are decoded (and returned)."""
    with open(path, "rb") as file:
        data = file.read(MAX_FILE_BYTES + 1)
    if len(data) > MAX_FILE_BYTES:
        raise PictureError(f"{path}: larger than any picture of a window")
    if not data.startswith(SIGNATURE):
        raise PictureError(f"{path}: not a PNG file")
    at, header, packed = len(SIGNATURE), None, []
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise PictureError(f"{path}: cut short")
        if kind == b"IHDR":
            if length != 13:
                raise PictureError(f"{path}: its header is {length} bytes long, not 13")
            header = struct.unpack(">IIBBBBB", body)
            if not (0 < header[0] <= MAX_SIDE and 0 < header[1] <= MAX_SIDE):
                raise PictureError(f"{path}: {header[0]}x{header[1]} pixels, larger than any window "
                                   f"({MAX_SIDE}x{MAX_SIDE} at most)")
        elif kind == b"IDAT":
            packed.append(body)
        elif kind == b"IEND":
            break
        at += 12 + length
    else:
        raise PictureError(f"{path}: cut short (no end chunk)")
    if header is None:
        raise PictureError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise PictureError(f"{path}: only 8-bit non-interlaced grey, RGB or RGBA pictures are read "
                           f"(depth {depth}, colour type {colour}, interlace {interlace})")
    channels = CHANNELS[colour]
    stride = width * channels
    try:
        # Never more than the header promises, however the data inflates.
        raw = zlib.decompressobj().decompress(b"".join(packed), (stride + 1) * height)
    except zlib.error as error:
        raise PictureError(f"{path}: {error}") from None
    if len(raw) < (stride + 1) * height:
        raise PictureError(f"{path}: {len(raw)} bytes of pixels, {(stride + 1) * height} expected")
    rows, previous = [], bytes(stride)
    for y in range(height if top is None else min(top, height)):
        start = y * (stride + 1)
        row = _unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, channels)
        rows.append(_to_rgb(row, channels, width))
        previous = row
    return width, height, rows


def encode_png(width, height, rows):
    """PNG bytes of an RGB picture, rows unfiltered."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + row for row in rows)
    return (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def difference(a, b):
    """(changed pixel count, picture, box): `a` washed out, with every pixel that
    differs from `b` (or lies outside one of the two) in magenta, as large as both;
    box is (left, top, right, bottom) around the changed pixels, or None."""
    width_a, height_a, rows_a = a
    width_b, height_b, rows_b = b
    width, height = max(width_a, width_b), max(height_a, height_b)
    changed, rows, box = 0, [], None
    for y in range(height):
        row_a = rows_a[y] if y < height_a else b""
        row_b = rows_b[y] if y < height_b else b""
        if row_a == row_b and len(row_a) == width * 3:
            rows.append(row_a.translate(_FADE))
            continue
        # Outside a picture counts as changed: pad the two differently.
        row_a = row_a + b"\x00" * (width * 3 - len(row_a))
        row_b = row_b + b"\x01" * (width * 3 - len(row_b))
        xor = (int.from_bytes(row_a, "big") ^ int.from_bytes(row_b, "big")).to_bytes(width * 3, "big")
        out = bytearray(row_a.translate(_FADE))
        end_of_last = 0
        for match in _CHANGED.finditer(xor):
            first = max(match.start() // 3, end_of_last)
            last = (match.end() - 1) // 3 + 1
            if last > first:
                out[first * 3:last * 3] = HIGHLIGHT * (last - first)
                changed += last - first
                end_of_last = last
                box = (first, y, last, y + 1) if box is None else \
                    (min(box[0], first), box[1], max(box[2], last), y + 1)
        rows.append(bytes(out))
    return changed, (width, height, rows), box
