"""The kit's window pictures: reading and writing 8-bit PNG files, and the
difference of two pictures with the changed pixels highlighted.

Pictures are handled as (width, height, rows), each row `width * 3` bytes of RGB.
The reader takes 8-bit grey, grey+alpha, RGB and RGBA, non-interlaced (alpha is
dropped); rows the kit writes are unfiltered and cost nothing to read, the other
filters are undone in Python, slowly but correctly.
"""
import contextlib
import functools
import itertools
import operator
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
# Pixels of a band of rows handled at once (see _band_rows).
BAND_PIXELS = 1 << 13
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
        self.packed, self.packed_bytes = [], 0
        self.file.write(SIGNATURE + _header(1, 1))  # a stand-in of the same length

    def add(self, row):
        if self.width is None:
            self.width = len(row) // 3
        self.height += 1
        packed = self.deflate.compress(b"\x00" + row)
        if packed:
            self.packed.append(packed)
            self.packed_bytes += len(packed)
            if self.packed_bytes >= self.CHUNK_BYTES:
                self._write()

    def _write(self):
        data = b"".join(self.packed)
        self.packed, self.packed_bytes = [], 0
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


@functools.lru_cache(maxsize=16)
def _repeated(pattern, count):
    """An integer of `pattern` (bytes) `count` times over."""
    return int.from_bytes(pattern * count, "big")


def _lane_constant(value, count, width=2):
    return _repeated(value.to_bytes(width, "big"), count)


def _band_rows(width):
    """Rows handled at a time, as one run of samples: a few large integer operations
    in place of some for every row, in memory bounded whatever the picture."""
    return max(1, BAND_PIXELS // width)


def reduce(picture, factor):
    """The picture `factor` times smaller, each output pixel the mean of a
    factor x factor block (a picture taken at scale N, brought to scale 1 with
    factor N); a last partial row or column of blocks is dropped. Its rows are made
    as they are taken, many at a time (a list when the picture's rows are one)."""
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
    # A block of a power of two pixels is divided by a shift, and its sum needs 16
    # bits only; other sums of factor**2 bytes fit 16 bits, times the reciprocal 32.
    shift = (factor * factor).bit_length() - 1
    lane = 2 if factor & (factor - 1) == 0 else 4
    reciprocal = -(-(1 << 16) // (factor * factor))
    band = _band_rows(out_width * factor)
    for first in range(0, out_height, band):
        count = min(band, out_height - first)
        taken = []
        for _ in range(count * factor):
            row = next(rows, None)
            if row is None:
                raise PictureError("a picture with fewer rows than its header says")
            # Cut to whole blocks, so that a run of rows keeps every block's pixels
            # at the same steps.
            taken.append(row[:samples * factor])
        total = 0
        for dy in range(factor):
            data = b"".join(taken[dy::factor])
            for dx in range(factor):
                # The (dx, dy)-th pixel of every block, channels interleaved as in a row.
                part = bytearray(samples * count)
                for channel in range(3):
                    part[channel::3] = data[dx * 3 + channel::3 * factor]
                total += _lanes(part, lane)
        del taken, data, part
        if lane == 2:
            means = ((total >> shift) & _lane_constant(0xFF, samples * count)).to_bytes(samples * count * 2,
                                                                                       "big")[1::2]
        else:
            means = (((total * reciprocal) >> 16) & _lane_constant(0xFF, samples * count, 4)).to_bytes(
                samples * count * 4, "big")[3::4]
        del total
        for at in range(0, len(means), samples):
            yield means[at:at + samples]


def _changed_pixels(data_a, data_b, tolerance):
    """A byte per pixel of two equally long runs of RGB samples, as one integer:
    non-zero where a channel of the two differs by more than `tolerance`."""
    # Every other sample in a 16-bit lane, the even ones and the odd ones apart:
    # there a - b + 511 - tolerance lies in 1..1023 and reaches 512 exactly where
    # a - b > tolerance; the same the other way round.
    count = len(data_a)
    lanes = (count + 1) // 2
    a, b = int.from_bytes(data_a, "big"), int.from_bytes(data_b, "big")
    low = _repeated(b"\x00\xff", lanes)
    bias = _repeated((511 - tolerance).to_bytes(2, "big"), lanes)
    over = _repeated(b"\x02\x00", lanes)
    found = 0
    for a_lanes, b_lanes, down in ((a & low, b & low, 9), ((a >> 8) & low, (b >> 8) & low, 1)):
        # Bit 0 of each sample's own byte, where it differs.
        found |= (((a_lanes + bias - b_lanes) | (b_lanes + bias - a_lanes)) & over) >> down
    # Each pixel's three samples folded into its last one.
    found |= (found >> 8) | (found >> 16)
    return int.from_bytes(found.to_bytes(count, "big")[2::3], "big")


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
    samples = width * 3
    lanes = (samples + 1) // 2
    wide_lanes = (lanes + 1) // 2
    low = _repeated(b"\x00\xff", lanes)  # every other byte, in 16-bit lanes
    low_wide = _repeated(b"\x00\x00\xff\xff", wide_lanes)  # every other 16-bit lane, in 32-bit ones
    # Column sums in 32-bit lanes, by which half of the samples (the last one and
    # every other one before it, or the rest) and which half of those; those of the
    # last rows in 16-bit lanes, which hold the sums of up to 257 rows.
    totals, pending = [0] * 4, [0, 0]
    by_row, taken = [], 0
    for row in rows:
        whole = int.from_bytes(row, "big")
        halves = (whole & low, (whole >> 8) & low)
        pending[0] += halves[0]
        pending[1] += halves[1]
        # The row's sum: its 16-bit lanes paired into 32-bit ones, then halved until one is left.
        pair = halves[0] + halves[1]
        total, count = (pair & low_wide) + ((pair >> 16) & low_wide), wide_lanes
        while count > 1:
            kept = (count + 1) // 2
            total, count = (total & ((1 << 32 * kept) - 1)) + (total >> 32 * kept), kept
        by_row.append(total / len(row))
        taken += 1
        if taken % 257 == 0 or taken == height:
            for half in range(2):
                totals[2 * half] += pending[half] & low_wide
                totals[2 * half + 1] += (pending[half] >> 16) & low_wide
            pending = [0, 0]
    columns = [0] * samples
    for which, total in enumerate(totals):
        half, parity = divmod(which, 2)
        # 32-bit lane k holds sample samples - 1 - half - 2 * (2 * k + parity).
        sums = struct.unpack(f">{wide_lanes}I", total.to_bytes(wide_lanes * 4, "big"))
        for k, value in enumerate(reversed(sums)):
            sample = samples - 1 - half - 2 * (2 * k + parity)
            if sample >= 0:
                columns[sample] = value
    by_column = [(columns[3 * x] + columns[3 * x + 1] + columns[3 * x + 2]) / (3 * height) for x in range(width)]
    return by_row, by_column


def _best_shift(profile_a, profile_b, shifts):
    """The shift d among `shifts` (profile_b[i] against profile_a[i + d]) that
    matches the two profiles best over at least half the shorter one; the
    smallest on a tie."""
    best = (float("inf"), 0)
    for shift in sorted(shifts, key=abs):
        # profile_b[i] has a partner where 0 <= i + shift < len(profile_a).
        first, last = max(0, -shift), min(len(profile_b), len(profile_a) - shift)
        count = last - first
        if count <= 0 or count * 2 < min(len(profile_a), len(profile_b)):
            continue
        score = sum(map(abs, map(operator.sub, profile_a[first + shift:last + shift],
                                 profile_b[first:last]))) / count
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


class _Canvas:
    """One picture's rows on the canvas of a difference, each as wide as the canvas
    (the picture from column `at`), the first at canvas row `origin`: read in order
    as they are asked for, kept until released. `span` is a byte per canvas column,
    0xff where the picture covers it."""

    def __init__(self, picture, at, origin, width):
        self.count = picture[1]
        self.rows = iter(picture[2])
        self.at, self.origin, self.width = at, origin, width
        self.span = (b"\x00" * at + b"\xff" * picture[0]).ljust(width, b"\x00")
        self.kept, self.read = {}, 0

    def row(self, y):
        """Canvas row y, or None where the picture has none."""
        index = y - self.origin
        if not 0 <= index < self.count:
            return None
        while self.read <= index:
            row = next(self.rows, None)
            if row is None:
                raise PictureError("a picture with fewer rows than its header says")
            self.kept[self.read] = (b"\x00\x00\x00" * self.at + row).ljust(self.width * 3, b"\x00")
            self.read += 1
        return self.kept[index]

    def release(self, y):
        """Canvas rows above y are not asked for again."""
        for index in [index for index in self.kept if index < y - self.origin]:
            del self.kept[index]

    def band(self, ys, shift=0, dx=0):
        """(The rows of canvas rows ys, each moved `shift` rows up and dx pixels
        right, in one run, blank where it has none; a byte per pixel, 0xff on the
        rows it has no such row for)."""
        data, missing = [], []
        blank, none, whole = bytes(self.width * 3), bytes(self.width), b"\xff" * self.width
        for y in ys:
            row = self.row(y + shift)
            data.append(blank if row is None else _moved(row, dx))
            missing.append(whole if row is None else none)
        return b"".join(data), int.from_bytes(b"".join(missing), "big")

    def cover(self, ys):
        """A byte per pixel of canvas rows ys, 0xff where the picture covers it."""
        return int.from_bytes(b"".join(self.span if self.row(y) is not None else bytes(self.width)
                                       for y in ys), "big")


def difference(a, b, tolerance=0, offset=(0, 0), near=False, sink=None):
    """(changed pixel count, picture, box) of two pictures, `b` placed with its
    origin at `offset` in `a`: `a` washed out (`b` where only `b` covers), with
    every changed pixel in magenta, as large as both; box is (left, top, right,
    bottom) around the changed pixels, or None. A pixel is changed where only one
    picture covers it, or where a channel differs by more than `tolerance` (with
    `near`: from every pixel within one pixel of it in the other picture, either
    way round, which keeps out edges drawn half a pixel apart).

    The two pictures' rows are taken once, in order, a band of rows at a time;
    with `sink`, each row of the difference goes to it as it is made, and the
    picture returned has no rows (None), so that pictures of any size cost a few
    bands of rows of memory."""
    width_a, height_a, _ = a
    width_b, height_b, _ = b
    dx, dy = offset
    left, top = min(0, dx), min(0, dy)
    width, height = max(width_a, dx + width_b) - left, max(height_a, dy + height_b) - top
    ax, ay, bx, by = -left, -top, dx - left, dy - top
    canvas_a, canvas_b = _Canvas(a, ax, ay, width), _Canvas(b, bx, by, width)
    same_place = ax == bx and width_a == width_b
    changed, rows, box = 0, [] if sink is None else None, None
    emit = rows.append if sink is None else sink
    band = _band_rows(width)
    for first in range(0, height, band):
        # Rows above the band's first are looked at no more (its neighbours' included).
        canvas_a.release(first - 1)
        canvas_b.release(first - 1)
        ys = range(first, min(first + band, height))
        on_a, on_b = [canvas_a.row(y) for y in ys], [canvas_b.row(y) for y in ys]
        # Rows the same in both, in the same place, have nothing changed.
        compared = [y for y, row_a, row_b in zip(ys, on_a, on_b)
                    if not (same_place and row_a is not None and row_a == row_b)]
        mask = _changed_rows(compared, width, canvas_a, canvas_b, tolerance, near) if compared else b""
        starts = {y: index * width for index, y in enumerate(compared)}
        for y, row_a, row_b in zip(ys, on_a, on_b):
            at = starts.get(y)
            if at is None:
                emit(row_a.translate(_FADE))
                continue
            base = bytearray((row_a if row_a is not None else row_b).translate(_FADE))
            if row_a is not None and row_b is not None:
                # Where only b covers, b is shown.
                for first_x, last_x in ((bx, min(ax, bx + width_b)), (max(ax + width_a, bx), bx + width_b)):
                    if last_x > first_x:
                        base[first_x * 3:last_x * 3] = row_b[first_x * 3:last_x * 3].translate(_FADE)
            for match in _CHANGED.finditer(mask, at, at + width):
                start, end = match.start() - at, match.end() - at
                base[start * 3:end * 3] = HIGHLIGHT * (end - start)
                changed += end - start
                box = (start, y, end, y + 1) if box is None else \
                    (min(box[0], start), box[1], max(box[2], end), y + 1)
            emit(bytes(base))
    return changed, (width, height, rows), box


# The four nearest first: most pixels are matched by one of them.
_NEIGHBOURS = [(0, -1), (0, 1), (-1, 0), (1, 0), (-1, -1), (-1, 1), (1, -1), (1, 1)]


def _changed_rows(ys, width, canvas_a, canvas_b, tolerance, near):
    """A byte per pixel of canvas rows ys, non-zero where the pixel is changed."""
    cover_a, cover_b = canvas_a.cover(ys), canvas_b.cover(ys)
    both = cover_a & cover_b
    differ = 0
    if both:
        differ = _changed_pixels(canvas_a.band(ys)[0], canvas_b.band(ys)[0], tolerance) & both
    if near and differ:
        # Only a pixel that differs from its own place can be unmatched nearby.
        found = differ.to_bytes(len(ys) * width, "big")
        differ = (_unmatched(canvas_a, canvas_b, ys, width, tolerance, found)
                  | _unmatched(canvas_b, canvas_a, ys, width, tolerance, found))
    return ((cover_a ^ cover_b) | differ).to_bytes(len(ys) * width, "big")


def _unmatched(canvas, other, ys, width, tolerance, found):
    """Of the pixels `found` (a byte per pixel of canvas rows ys, 1 where found) of
    `canvas`, those that no pixel of `other` within one pixel matches, as an
    integer (a row `other` lacks matches nothing). Each row is looked at only from
    its first to its last pixel not matched yet, all rows at once; a row leaves the
    search once all of its pixels are matched."""
    left = {}  # canvas row -> (its first pixel not matched yet, a byte per pixel from there to its last)
    for index, y in enumerate(ys):
        pixels = found[index * width:(index + 1) * width]
        kept = pixels.strip(b"\x00")
        if kept:
            left[y] = (width - len(pixels.lstrip(b"\x00")), kept)
    padded = {}  # canvas row -> other's row, its edge pixels repeated once more each side

    def padded_row(y):
        if y not in padded:
            row = other.row(y)
            padded[y] = None if row is None else row[:3] + row + row[-3:]
        return padded[y]
    for shift, dx in _NEIGHBOURS:
        if not left:
            break
        own, theirs, missing = [], [], []
        for y, (first, pixels) in left.items():
            count = len(pixels)
            own.append(canvas.row(y)[3 * first:3 * (first + count)])
            row = padded_row(y + shift)
            if row is None:
                theirs.append(bytes(3 * count))
                missing.append(b"\xff" * count)
            else:
                at = 3 * (first - dx + 1)
                theirs.append(row[at:at + 3 * count])
                missing.append(bytes(count))
        still = _changed_pixels(b"".join(own), b"".join(theirs), tolerance) | int.from_bytes(b"".join(missing), "big")
        still &= int.from_bytes(b"".join(pixels for _, pixels in left.values()), "big")
        still = still.to_bytes(sum(map(len, missing)), "big")
        at = 0
        for y, (first, pixels) in list(left.items()):
            part = still[at:at + len(pixels)]
            at += len(pixels)
            kept = part.strip(b"\x00")
            if kept:
                left[y] = (first + len(part) - len(part.lstrip(b"\x00")), kept)
            else:
                del left[y]
    unmatched = bytearray(len(ys) * width)
    for index, y in enumerate(ys):
        if y in left:
            first, pixels = left[y]
            unmatched[index * width + first:index * width + first + len(pixels)] = pixels
    return int.from_bytes(unmatched, "big")
