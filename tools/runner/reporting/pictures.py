"""The kit's window pictures: reading and writing 8-bit PNG files, and the
difference of two pictures with the changed pixels highlighted.

Pictures are handled as (width, height, rows), each row `width * 3` bytes of RGB.
The reader takes 8-bit grey, grey+alpha, RGB and RGBA, non-interlaced (alpha is
dropped); rows the kit writes are unfiltered and cost nothing to read, the other
filters are undone in Python, slowly but correctly.
"""
import contextlib
import itertools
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
HEADER_BYTES = 13  # an IHDR chunk's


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


def size_of(path):
    """(width, height) of a PNG file, from its header alone."""
    with open(path, "rb") as file:
        head = file.read(len(SIGNATURE) + 8 + HEADER_BYTES + 4)
    if len(head) < 16 or not head.startswith(SIGNATURE) or head[12:16] != b"IHDR":
        raise PictureError(f"{path}: not a PNG file")
    length = struct.unpack(">I", head[8:12])[0]
    body = head[16:16 + HEADER_BYTES]
    _check_header(path, body, head[16 + HEADER_BYTES:], length)
    return struct.unpack(">II", body[:8])


def _check_header(path, body, checksum, length=HEADER_BYTES):
    """Raises PictureError unless `body` is a whole, sound IHDR chunk of a picture
    no larger than a window."""
    if length != HEADER_BYTES:
        raise PictureError(f"{path}: damaged (its header is {length} bytes long, not {HEADER_BYTES})")
    if len(body) != HEADER_BYTES or len(checksum) != 4:
        raise PictureError(f"{path}: cut short")
    if struct.unpack(">I", checksum)[0] != zlib.crc32(b"IHDR" + body):
        raise PictureError(f"{path}: damaged (its header's checksum does not match)")
    width, height = struct.unpack(">II", body[:8])
    if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE):
        raise PictureError(f"{path}: {width}x{height} pixels, larger than any window "
                           f"({MAX_SIDE}x{MAX_SIDE} at most)")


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


def png_rows(path):
    """(width, height, rows) of an 8-bit non-interlaced PNG file, its RGB rows read
    from the file as they are taken: a picture of any size costs a few of its rows
    of memory. The header is checked at once; a fault further on is raised
    (PictureError) as the rows are taken, the file's end checked before its last row."""
    file = open(path, "rb")
    try:
        size = os.fstat(file.fileno()).st_size
        if size > MAX_FILE_BYTES:
            raise PictureError(f"{path}: larger than any picture of a window")
        head = file.read(len(SIGNATURE) + 8)
        if not head.startswith(SIGNATURE):
            raise PictureError(f"{path}: not a PNG file")
        if len(head) < len(SIGNATURE) + 8:
            raise PictureError(f"{path}: cut short")
        length, kind = struct.unpack(">I4s", head[len(SIGNATURE):])
        if kind != b"IHDR":
            raise PictureError(f"{path}: no IHDR chunk")
        body = file.read(HEADER_BYTES) if length == HEADER_BYTES else b""
        _check_header(path, body, file.read(4), length)
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        if depth != 8 or colour not in CHANNELS or interlace:
            raise PictureError(f"{path}: only 8-bit non-interlaced grey, RGB or RGBA pictures are read "
                               f"(depth {depth}, colour type {colour}, interlace {interlace})")
    except BaseException:
        file.close()
        raise
    return width, height, _rows(path, file, size, width, height, CHANNELS[colour])


# Pixel data inflated at a time: a bound whatever the data inflates to.
_INFLATE_BYTES = 1 << 18


def _rows(path, file, size, width, height, channels):
    with file:
        stride = width * channels
        inflate = zlib.decompressobj()
        pending, previous, made = bytearray(), bytes(stride), 0
        last = None

        def chunks():
            """(kind, length) of each chunk after the header, up to the end chunk,
            the file left at its data."""
            while True:
                head = file.read(8)
                if len(head) < 8:
                    raise PictureError(f"{path}: cut short (no end chunk)")
                length, kind = struct.unpack(">I4s", head)
                if file.tell() + length + 4 > size:
                    raise PictureError(f"{path}: cut short")
                if kind == b"IEND":
                    return
                yield kind, length
        for kind, length in chunks():
            if kind != b"IDAT" or made == height:
                file.seek(length + 4, os.SEEK_CUR)
                continue
            left = length
            while left:
                data = file.read(min(left, _INFLATE_BYTES))
                left -= len(data)
                while data and made < height:
                    try:
                        pending += inflate.decompress(data, _INFLATE_BYTES)
                    except zlib.error as error:
                        raise PictureError(f"{path}: {error}") from None
                    data = inflate.unconsumed_tail
                    at = 0
                    while len(pending) - at >= stride + 1 and made < height:
                        row = _unfilter(pending[at], bytes(pending[at + 1:at + 1 + stride]), previous, channels)
                        at += stride + 1
                        previous = row
                        made += 1
                        if made == height:
                            last = _to_rgb(row, channels, width)
                        else:
                            yield _to_rgb(row, channels, width)
                    del pending[:at]
            file.seek(4, os.SEEK_CUR)  # the chunk's checksum
        if made < height:
            raise PictureError(f"{path}: {(made * (stride + 1) + len(pending))} bytes of pixels, "
                               f"{(stride + 1) * height} expected")
        # Only now that the file proved whole.
        yield last


def read_png(path, top=None):
    """(width, height, rows) of an 8-bit non-interlaced PNG file; with `top`, only
    its first `top` rows are decoded (and returned)."""
    width, height, rows = png_rows(path)
    if top is None:
        return width, height, list(rows)
    with contextlib.closing(rows):
        return width, height, list(itertools.islice(rows, top))


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def _header(width, height):
    return _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))


def encode_png(width, height, rows):
    """PNG bytes of an RGB picture, rows unfiltered."""
    raw = b"".join(b"\x00" + row for row in rows)
    return (SIGNATURE + _header(width, height)
            + _chunk(b"IDAT", zlib.compress(raw, 6)) + _chunk(b"IEND", b""))


class PngWriter:
    """An RGB picture written into `file` (binary, seekable, empty) row by row as the
    rows come, as encode_png would (its pixel data in chunks of a quarter megabyte):
    its size is known, and written into its header, once the last row came (finish())."""

    # Packed pixels written at a time.
    CHUNK_BYTES = 1 << 18

    def __init__(self, file):
        self.file = file
        self.width, self.height = None, 0
        self.deflate = zlib.compressobj(6)
        self.packed = []
        self.file.write(SIGNATURE + _header(1, 1))  # a stand-in of the same length

    def add(self, row):
        if self.width is None:
            self.width = len(row) // 3
        self.height += 1
        self.packed.append(self.deflate.compress(b"\x00" + row))
        if sum(map(len, self.packed)) >= self.CHUNK_BYTES:
            self._write()

    def _write(self):
        data = b"".join(self.packed)
        self.packed = []
        if data:
            self.file.write(_chunk(b"IDAT", data))

    def finish(self):
        self.packed.append(self.deflate.flush())
        self._write()
        self.file.write(_chunk(b"IEND", b""))
        self.file.seek(len(SIGNATURE))
        self.file.write(_header(self.width or 0, self.height))


def _lanes(data, width=2):
    """`data` as one integer whose every byte sits in a lane of `width` bytes, so
    that whole rows add and subtract at once, lane by lane, without carries."""
    wide = bytearray(len(data) * width)
    wide[width - 1::width] = data
    return int.from_bytes(wide, "big")


def _lane_constant(value, count, width=2):
    return int.from_bytes(value.to_bytes(width, "big") * count, "big")


def reduce(picture, factor):
    """The picture `factor` times smaller, each output pixel the mean of a
    factor x factor block (a picture taken at scale N, brought to scale 1 with
    factor N); a last partial row or column of blocks is dropped. Its rows are made
    as they are taken (a list when the picture's rows are one)."""
    if factor == 1:
        return picture
    width, height, rows = picture
    out_width, out_height = width // factor, height // factor
    if not (out_width and out_height):
        raise PictureError(f"a {width}x{height} picture cannot be made {factor} times smaller")
    reduced = _reduced_rows(iter(rows), factor, out_width, out_height)
    return out_width, out_height, list(reduced) if isinstance(rows, list) else reduced


def _reduced_rows(rows, factor, out_width, out_height):
    samples = out_width * 3
    # Sums of factor**2 bytes fit 16 bits; times the reciprocal they need 32.
    reciprocal = -(-(1 << 16) // (factor * factor))
    keep = _lane_constant(0xFF, samples, 4)
    for _ in range(out_height):
        total = 0
        for _ in range(factor):
            row = next(rows, None)
            if row is None:
                raise PictureError("a picture with fewer rows than its header says")
            for dx in range(factor):
                # The dx-th pixel of every block, channels interleaved as in a row.
                part = bytearray(samples)
                for channel in range(3):
                    part[channel::3] = row[dx * 3 + channel::3 * factor][:out_width]
                total += _lanes(part, 4)
        yield (((total * reciprocal) >> 16) & keep).to_bytes(samples * 4, "big")[3::4]


def _changed_samples(row_a, row_b, tolerance):
    """A byte per sample of two equally long rows: 2 where the two differ by more
    than `tolerance`, else 0."""
    # In 16-bit lanes, a - b + 511 - tolerance lies in 1..1023 and reaches 512
    # exactly where a - b > tolerance; the same the other way round.
    count = len(row_a)
    a, b = _lanes(row_a), _lanes(row_b)
    bias = _lane_constant(511 - tolerance, count)
    over = ((a + bias - b) | (b + bias - a)) & _lane_constant(512, count)
    return over.to_bytes(count * 2, "big")[0::2]


def _changed_pixels(row_a, row_b, tolerance):
    """An integer of a byte per pixel, non-zero where the pixels differ."""
    samples = _changed_samples(row_a, row_b, tolerance)
    return (int.from_bytes(samples[0::3], "big") | int.from_bytes(samples[1::3], "big")
            | int.from_bytes(samples[2::3], "big"))


def _moved(row, dx):
    """The row moved dx pixels right (left when negative), its edge pixel repeated."""
    if dx > 0:
        return row[:3] * dx + row[:-3 * dx]
    if dx < 0:
        return row[-3 * dx:] + row[-3:] * -dx
    return row


def _profiles(picture):
    """The mean sample of each row and of each column, in one pass over the rows."""
    width, height, rows = picture
    by_row, total = [], 0
    for row in rows:
        by_row.append(sum(row) / len(row))
        total += _lanes(row, 4)
    sums = total.to_bytes(width * 12, "big")
    samples = [int.from_bytes(sums[at:at + 4], "big") for at in range(0, len(sums), 4)]
    by_column = [(samples[3 * x] + samples[3 * x + 1] + samples[3 * x + 2]) / (3 * height) for x in range(width)]
    return by_row, by_column


def _best_shift(profile_a, profile_b, shifts):
    """The shift d among `shifts` (profile_b[i] against profile_a[i + d]) that
    matches the two profiles best over at least half the shorter one; the
    smallest on a tie."""
    best = (float("inf"), 0)
    for shift in sorted(shifts, key=abs):
        pairs = [(profile_a[i + shift], value) for i, value in enumerate(profile_b)
                 if 0 <= i + shift < len(profile_a)]
        if len(pairs) * 2 < min(len(profile_a), len(profile_b)):
            continue
        score = sum(abs(x - y) for x, y in pairs) / len(pairs)
        if score < best[0]:
            best = (score, shift)
    return best[1]


def alignment(a, b, limit=32, sign=1):
    """(dx, dy): where `b`'s origin best falls in `a`, by the rows' and the columns'
    mean brightness, from 0 to `limit` pixels right and down (with `sign` -1: left
    and up). A window manager draws its frame in device pixels at every scale, so
    once a picture of a larger scale is made smaller, its frame is thinner and its
    insides lie up and to the left of those of a picture of the smaller scale."""
    rows_a, columns_a = _profiles(a)
    rows_b, columns_b = _profiles(b)
    shifts = [sign * shift for shift in range(limit + 1)]
    return _best_shift(columns_a, columns_b, shifts), _best_shift(rows_a, rows_b, shifts)


class _Rows:
    """A picture's rows as a difference takes them, each padded to the difference's
    width: read in order as they are asked for, the last three kept."""

    def __init__(self, picture, at, width):
        self.count = picture[1]
        self.rows = iter(picture[2])
        self.at, self.width = at, width
        self.kept, self.read = {}, 0

    def __len__(self):
        return self.count

    def __getitem__(self, index):
        while self.read <= index:
            row = next(self.rows, None)
            if row is None:
                raise PictureError("a picture with fewer rows than its header says")
            self.kept[self.read] = (b"\x00\x00\x00" * self.at + row).ljust(self.width * 3, b"\x00")
            self.kept.pop(self.read - 3, None)
            self.read += 1
        return self.kept[index]


def difference(a, b, tolerance=0, offset=(0, 0), near=False, sink=None):
    """(changed pixel count, picture, box) of two pictures, `b` placed with its
    origin at `offset` in `a`: `a` washed out (`b` where only `b` covers), with
    every changed pixel in magenta, as large as both; box is (left, top, right,
    bottom) around the changed pixels, or None. A pixel is changed where only one
    picture covers it, or where a channel differs by more than `tolerance` (with
    `near`: from every pixel within one pixel of it in the other picture, either
    way round, which keeps out edges drawn half a pixel apart).

    The two pictures' rows are taken once, in order, a few at a time; with `sink`,
    each row of the difference goes to it as it is made, and the picture returned
    has no rows (None), so that pictures of any size cost a few rows of memory."""
    width_a, height_a, _ = a
    width_b, height_b, _ = b
    dx, dy = offset
    left, top = min(0, dx), min(0, dy)
    width, height = max(width_a, dx + width_b) - left, max(height_a, dy + height_b) - top
    ax, ay, bx, by = -left, -top, dx - left, dy - top
    span_a = (b"\x00" * ax + b"\xff" * width_a).ljust(width, b"\x00")
    span_b = (b"\x00" * bx + b"\xff" * width_b).ljust(width, b"\x00")
    whole_a, whole_b = int.from_bytes(span_a, "big"), int.from_bytes(span_b, "big")
    full_a, full_b = _Rows(a, ax, width), _Rows(b, bx, width)
    changed, rows, box = 0, [] if sink is None else None, None
    emit = rows.append if sink is None else sink
    for y in range(height):
        ya, yb = y - ay, y - by
        row_a = full_a[ya] if 0 <= ya < height_a else None
        row_b = full_b[yb] if 0 <= yb < height_b else None
        if near:
            # The rows below are compared with these: read them now.
            for rows_of, at, count in ((full_a, ya + 1, height_a), (full_b, yb + 1, height_b)):
                if 0 <= at < count:
                    rows_of[at]
        if row_a is not None and row_a == row_b and ax == bx and width_a == width_b:
            emit(row_a.translate(_FADE))
            continue
        cover_a = whole_a if row_a is not None else 0
        cover_b = whole_b if row_b is not None else 0
        mask = cover_a ^ cover_b
        if cover_a and cover_b:
            differ = _changed_pixels(row_a, row_b, tolerance)
            if near and differ:
                # Only a pixel that differs from its own place can be unmatched nearby.
                differ = (_unmatched(full_a, ya, full_b, yb, tolerance, differ)
                          | _unmatched(full_b, yb, full_a, ya, tolerance, differ))
            mask |= cover_a & cover_b & differ
        base = bytearray((row_a if row_a is not None else row_b).translate(_FADE))
        if row_a is not None and row_b is not None:
            # Where only b covers, b is shown.
            for first, last in ((bx, min(ax, bx + width_b)), (max(ax + width_a, bx), bx + width_b)):
                if last > first:
                    base[first * 3:last * 3] = row_b[first * 3:last * 3].translate(_FADE)
        for match in _CHANGED.finditer(mask.to_bytes(width, "big")):
            first, last = match.start(), match.end()
            base[first * 3:last * 3] = HIGHLIGHT * (last - first)
            changed += last - first
            box = (first, y, last, y + 1) if box is None else \
                (min(box[0], first), box[1], max(box[2], last), y + 1)
        emit(bytes(base))
    return changed, (width, height, rows), box


def _unmatched(rows, y, others, other_y, tolerance, found):
    """Of the pixels `found` of rows[y], those that no pixel of `others` within one
    pixel of row other_y matches."""
    for at in range(max(other_y - 1, 0), min(other_y + 2, len(others))):
        for dx in (-1, 0, 1):
            if at != other_y or dx:
                found &= _changed_pixels(rows[y], _moved(others[at], dx), tolerance)
                if not found:
                    return 0
    return found
