"""The report's picture comparisons: pictures made smaller for another scale,
the tolerance, aligning two frames, and the share of changed pixels.

    python3 test_pictures.py [unittest options]
"""
import collections
import os
import random
import shutil
import struct
import tempfile
import tracemalloc
import unittest
import zlib
from unittest import mock

from probetest import main

from runner.reporting import differences, pictures
from runner.data import results

WHITE, GREY, BLACK = b"\xff\xff\xff", b"\x80\x80\x80", b"\x00\x00\x00"


def picture(width, height, paint):
    """A picture whose pixel (x, y) is paint(x, y), three bytes."""
    return width, height, [b"".join(paint(x, y) for x in range(width)) for y in range(height)]


def window(scale, title, width=60, height=40):
    """A window as the kit pictures it, in device pixels: a title bar `title`
    pixels high over insides drawn at `scale`: a box whose left edge falls in the
    middle of a pixel at scale 1 (so it is blended there) and a bar."""
    def inside(x, y):
        if 8 * scale <= y < 30 * scale:
            cover = max(0.0, min(x + 1, 40 * scale) - max(x, 10.5 * scale))
            return bytes([round(255 * (1 - min(cover, 1.0)))] * 3)
        return BLACK if 34 * scale <= y < 36 * scale else WHITE
    return picture(width * scale, height * scale + title,
                   lambda x, y: b"\x30\x60\xc0" if y < title else inside(x, y - title))


class DamagedHeaders(unittest.TestCase):
    def test_a_damaged_header_is_said_damaged_not_read_as_a_size(self):
        sound = pictures.encode_png(40, 12, [WHITE * 40] * 12)
        ihdr = struct.pack(">IIBBBBB", 40, 12, 8, 2, 0, 0, 0)
        rest = sound[len(pictures.SIGNATURE) + 25:]  # the chunks after IHDR

        def with_header(length, body, checksum=None):
            checksum = zlib.crc32(b"IHDR" + body) if checksum is None else checksum
            return pictures.SIGNATURE + struct.pack(">I", length) + b"IHDR" + body \
                + struct.pack(">I", checksum) + rest
        cases = [
            # file bytes, words of the error from the header alone and from the whole file
            (with_header(5, ihdr[:5]), "damaged (its header is 5 bytes long, not 13)"),
            (with_header(13, struct.pack(">II", 40, 12000) + ihdr[8:], zlib.crc32(b"IHDR" + ihdr)),
             "damaged (its header's checksum does not match)"),
            (sound[:24], "cut short"),
        ]
        folder = tempfile.mkdtemp(prefix="pictures-test-")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "p.1.png")
        for data, words in cases:
            with self.subTest(words):
                with open(path, "wb") as file:
                    file.write(data)
                for read in (pictures.size_of, pictures.read_png):
                    with self.assertRaises(pictures.PictureError) as raised:
                        read(path)
                    self.assertIn(words, str(raised.exception))
        with open(path, "wb") as file:
            file.write(sound)
        self.assertEqual(pictures.size_of(path), (40, 12))
        self.assertEqual(pictures.read_png(path)[:2], (40, 12))


class LargePictures(unittest.TestCase):
    """Two desktops' pictures as large as a screen: compared a few rows at a time."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pictures-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, picture):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(pictures.encode_png(*picture))
        return path

    def test_a_comparison_costs_a_few_rows_of_memory(self):
        side = 2048
        noise = random.Random(7).randbytes(side * 3 * side)  # packs into several chunks
        rows_a = [noise[y * side * 3:(y + 1) * side * 3] for y in range(side)]
        rows_b = rows_a[:100] + [WHITE * side] + rows_a[101:]
        half = pictures.reduce((side, side, rows_a), 2)
        cases = [
            # picture a, its scale, picture b, its scale
            ((side, side, rows_a), 1, (side, side, rows_b), 1),
            (half, 1, (side, side, rows_b), 2),
        ]
        decoded = side * 3 * side
        for number, (a, scale_a, b, scale_b) in enumerate(cases, start=1):
            with self.subTest(scales=(scale_a, scale_b)):
                path_a, path_b = self.write(f"a.{number}.png", a), self.write(f"b.{number}.png", b)
                diff_folder = os.path.join(self.folder, "diff")
                # Nothing kept from one comparison to the next: what one costs.
                with mock.patch.object(differences, "CACHE_BYTES", 0):
                    tracemalloc.start()
                    try:
                        shot = differences.picture_difference("p", number, (path_a, scale_a), (path_b, scale_b),
                                                              diff_folder)
                        peak = tracemalloc.get_traced_memory()[1]
                    finally:
                        tracemalloc.stop()
                self.assertEqual(shot.error, "")
                self.assertLess(peak, decoded / 4)
                # The same difference as one made of the whole pictures in memory.
                if scale_a == scale_b:
                    whole = pictures.difference(a, b, differences.TOLERANCE)
                else:
                    reduced = pictures.reduce(b, 2)
                    offset = pictures.alignment(a, reduced, sign=1)
                    whole = pictures.difference(a, reduced, differences.ACROSS_SCALES_TOLERANCE,
                                                offset=offset, near=True)
                self.assertGreater(shot.changed, 0)
                self.assertEqual((shot.changed, shot.box), (whole[0], whole[2]))
                self.assertEqual(pictures.read_png(shot.diff_path), whole[1])

    def test_the_pictures_kept_stay_within_their_bytes(self):
        picture = (80, 80, [bytes(range(80)) * 3] * 80)  # 19,200 bytes decoded
        paths = [self.write(f"p.{number}.png", picture) for number in range(1, 7)]
        with mock.patch.object(differences, "CACHE_BYTES", 100_000), \
                mock.patch.object(differences._Cache, "kept", collections.OrderedDict()), \
                mock.patch.object(differences._Cache, "bytes", 0):
            for path in paths:
                self.assertEqual(differences._picture(path, 1), picture)
            # Five fit; the least recently used goes for the sixth.
            self.assertEqual(differences._Cache.bytes, 5 * 19_200)
            self.assertEqual([key[0] for key in differences._Cache.kept], paths[1:])


class Reduce(unittest.TestCase):
    def test_each_pixel_is_the_mean_of_its_block(self):
        pixels = picture(5, 5, lambda x, y: bytes(((x * 50 + y * 7) % 256, x * y % 256, 200)))
        for factor in (1, 2, 3):
            with self.subTest(factor=factor):
                width, height, rows = pictures.reduce(pixels, factor)
                self.assertEqual((width, height), (5 // factor, 5 // factor))  # partial blocks dropped
                for y in range(height):
                    for x in range(width):
                        for channel in range(3):
                            block = [pixels[2][y * factor + j][3 * (x * factor + i) + channel]
                                     for j in range(factor) for i in range(factor)]
                            self.assertEqual(rows[y][3 * x + channel], sum(block) // len(block), (x, y))

    def test_a_picture_smaller_than_a_block_is_refused(self):
        with self.assertRaises(pictures.PictureError):
            pictures.reduce(picture(1, 3, lambda x, y: WHITE), 2)


class Tolerance(unittest.TestCase):
    def test_a_pixel_changes_when_a_channel_differs_by_more(self):
        base = picture(4, 1, lambda x, y: bytes((100, 100, 100)))
        for tolerance, shade, changed in [(0, 101, 1), (16, 116, 0), (16, 117, 1), (16, 83, 1),
                                          (16, 84, 0), (64, 0, 1), (64, 255, 1)]:
            for channel in range(3):
                with self.subTest(tolerance=tolerance, shade=shade, channel=channel):
                    pixel = bytearray((100, 100, 100))
                    pixel[channel] = shade
                    other = (4, 1, [bytes(pixel) + bytes((100, 100, 100)) * 3])
                    found, _, box = pictures.difference(base, other, tolerance)
                    self.assertEqual(found, changed)
                    self.assertEqual(box, (0, 0, 1, 1) if changed else None)


class Alignment(unittest.TestCase):
    def test_a_2x_window_against_a_1x_one_differs_in_its_frame_only(self):
        # A frame of 20 device pixels at both scales: the 2x insides come 10 application
        # pixels higher once halved.
        one, two = window(1, 20), pictures.reduce(window(2, 20), 2)
        self.assertEqual(pictures.alignment(one, two), (0, 10))
        changed, (width, height, rows), box = pictures.difference(
            one, two, differences.ACROSS_SCALES_TOLERANCE, offset=(0, 10), near=True)
        # The title bars' difference only: the 1x one's upper half, which the 2x one
        # does not cover.
        self.assertEqual((width, height), (60, 60))
        self.assertEqual(box, (0, 0, 60, 10))
        self.assertEqual(changed, 600)
        # Without the alignment, every edge would count.
        self.assertGreater(pictures.difference(one, two, differences.ACROSS_SCALES_TOLERANCE, near=True)[0], 900)

    def test_a_real_move_still_shows_across_scales(self):
        moved = window(2, 20)
        # The bar 4 application pixels lower on the 2x desktop.
        rows = moved[2]
        bar = rows[20 + 68:20 + 72]
        rows[20 + 68:20 + 72] = [WHITE * 120] * 4
        rows[20 + 76:20 + 80] = bar
        changed, _, box = pictures.difference(window(1, 20), pictures.reduce(moved, 2),
                                              differences.ACROSS_SCALES_TOLERANCE, offset=(0, 10), near=True)
        # The bar's rows where it was and where it went, and the title bars' difference.
        self.assertEqual(box, (0, 0, 60, 20 + 38 + 2))
        self.assertEqual(changed - 600, 4 * 60)

    def test_the_profiles_are_the_means_of_rows_and_columns(self):
        noise = random.Random(5)
        # Odd and even numbers of samples; more rows than a column's sum holds in 16 bits.
        for width, height in ((1, 1), (2, 3), (5, 300), (7, 600)):
            with self.subTest(size=(width, height)):
                rows = [noise.randbytes(width * 3) for _ in range(height)]
                by_row, by_column = pictures._profiles((width, height, iter(rows)))
                self.assertEqual(by_row, [sum(row) / len(row) for row in rows])
                self.assertEqual(by_column, [sum(sum(row[3 * x:3 * x + 3]) for row in rows) / (3 * height)
                                             for x in range(width)])

    def test_uncovered_pixels_are_changed_on_either_side(self):
        white = picture(3, 2, lambda x, y: WHITE)
        for offset, expected in (((0, 0), 0), ((1, 0), 4), ((-1, 1), 8), ((3, 0), 12)):
            with self.subTest(offset=offset):
                self.assertEqual(pictures.difference(white, white, 0, offset=offset)[0], expected)


def changed_by_rule(a, b, tolerance, offset, near):
    """The set of changed (x, y) of pictures.difference, pixel by pixel as its
    rule says: on the canvas of both, b's origin at `offset`; with `near`, a
    neighbour beyond the canvas's side is its edge pixel, and one of the other
    picture's rows beside it is black where the other picture does not reach."""
    (width_a, height_a, rows_a), (width_b, height_b, rows_b) = a, b
    left, top = min(0, offset[0]), min(0, offset[1])
    width = max(width_a, offset[0] + width_b) - left
    height = max(height_a, offset[1] + height_b) - top
    origins = {"a": (-left, -top), "b": (offset[0] - left, offset[1] - top)}
    sizes = {"a": (width_a, height_a, rows_a), "b": (width_b, height_b, rows_b)}

    def pixel(side, x, y, whole_row=False):
        (ox, oy), (w, h, rows) = origins[side], sizes[side]
        if not 0 <= y - oy < h:
            return None
        if whole_row:
            x = min(max(x, 0), width - 1)
        elif not 0 <= x - ox < w:
            return None
        return rows[y - oy][3 * (x - ox):3 * (x - ox) + 3] if 0 <= x - ox < w else BLACK

    def differs(p, q):
        return any(abs(p[c] - q[c]) > tolerance for c in range(3))

    def unmatched(side, other, x, y):
        for shift in (-1, 0, 1):
            for dx in (-1, 0, 1):
                q = pixel(other, x - dx, y + shift, whole_row=True)
                if (shift or dx) and q is not None and not differs(pixel(side, x, y), q):
                    return False
        return True
    changed = set()
    for y in range(height):
        for x in range(width):
            p, q = pixel("a", x, y), pixel("b", x, y)
            if (p is None) != (q is None):
                changed.add((x, y))
            elif p is not None and differs(p, q):
                if not near or unmatched("a", "b", x, y) or unmatched("b", "a", x, y):
                    changed.add((x, y))
    return changed


class AgainstTheRule(unittest.TestCase):
    """Rows are compared many at a time and, across scales, few changed pixels
    apart from many: every way gives what the rule gives pixel by pixel."""

    def test_each_way_of_comparing_gives_the_rule(self):
        noise = random.Random(31)
        base = picture(23, 17, lambda x, y: bytes(noise.randrange(0, 256, 40) for _ in range(3)))

        def changed_here(share, step):
            """base with a `share` of its pixels changed by `step` in one channel."""
            rows = [bytearray(row) for row in base[2]]
            for y, row in enumerate(rows):
                for x in range(base[0]):
                    if noise.random() < share:
                        channel = 3 * x + noise.randrange(3)
                        row[channel] = max(0, min(255, row[channel] + step))
            return base[0], base[1], [bytes(row) for row in rows]
        sparse, dense = changed_here(0.02, 90), changed_here(0.6, 90)
        smaller = (20, 15, [row[:60] for row in sparse[2][1:16]])
        cases = [  # other picture, tolerance, offset, near
            (sparse, 16, (0, 0), False), (dense, 16, (0, 0), False), (dense, 100, (0, 0), False),
            (sparse, 64, (0, 0), True), (dense, 64, (0, 0), True), (smaller, 64, (2, 1), True),
            (smaller, 64, (-1, -2), True), (dense, 64, (1, 1), True), (smaller, 16, (3, -1), False)]
        for band in (pictures.BAND_PIXELS, 50, 1):  # one band, a few rows each, or one row
            for other, tolerance, offset, near in cases:
                with self.subTest(band=band, tolerance=tolerance, offset=offset, near=near, size=other[:2]):
                    with mock.patch.object(pictures, "BAND_PIXELS", band):
                        count, (width, _, rows), box = pictures.difference(base, other, tolerance, offset, near)
                    found = {(x, y) for y, row in enumerate(rows) for x in range(width)
                             if row[3 * x:3 * x + 3] == pictures.HIGHLIGHT}
                    expected = changed_by_rule(base, other, tolerance, offset, near)
                    self.assertEqual(found, expected)
                    self.assertEqual(count, len(expected))
                    self.assertEqual(box, (min(x for x, _ in expected), min(y for _, y in expected),
                                           max(x for x, _ in expected) + 1, max(y for _, y in expected) + 1)
                                     if expected else None)


class OverTheCores(unittest.TestCase):
    """Programs compared by workers give what one process gives, in the jobs' order."""

    class Side:
        def __init__(self, name, scale, pictures_of):
            self.name, self.scale, self.pictures, self.outputs = name, scale, pictures_of, {}

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pictures-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        results.write_whole(path, data)
        return path

    def jobs(self, diff_root):
        one, two = window(1, 20), window(2, 20)
        moved = picture(60, 60, lambda x, y: BLACK if 30 <= x < 40 and y == 7 else WHITE)
        base = self.Side("base", 1, {
            "p": [self.write("p.1.png", pictures.encode_png(*one)),
                  self.write("p.2.png", pictures.encode_png(*moved))],
            "q": [self.write("q.1.png", pictures.encode_png(*one))],
            "r": [self.write("r.1.png", pictures.encode_png(*one))]})
        same = self.Side("same", 1, {
            "p": [self.write("same-p.1.png", pictures.encode_png(*one)),
                  self.write("same-p.2.png", pictures.encode_png(*one))],
            "q": [self.write("same-q.1.png", b"not a picture")]})
        scaled = self.Side("scaled", 2, {name: [self.write(f"scaled-{name}.1.png", pictures.encode_png(*two))]
                                         for name in ("p", "q", "r")})
        return [(name, base, other, os.path.join(diff_root, other.name))
                for name in ("p", "q", "r") for other in (same, scaled)]

    def test_workers_give_what_one_process_gives(self):
        def seen(found, diff_root):
            return [(shot.number, shot.changed, shot.box, shot.compared, shot.offset, shot.error,
                     shot.diff_path and os.path.relpath(shot.diff_path, diff_root),
                     shot.diff_path and pictures.read_png(shot.diff_path))
                    for difference in found for shot in difference.pictures]
        alone, together = os.path.join(self.folder, "alone"), os.path.join(self.folder, "together")
        expected = seen(differences.program_differences(self.jobs(alone), workers=1), alone)
        found = seen(differences.program_differences(self.jobs(together), workers=2), together)
        self.assertEqual(found, expected)
        self.assertTrue(any(shot[1] for shot in expected))  # some changed pixels
        self.assertTrue(any(shot[5] for shot in expected))  # and a picture that cannot be read

    def test_a_worker_that_cannot_write_fails_the_comparison(self):
        blocked = self.write("blocked", b"a file where the difference folders go")
        with self.assertRaises(results.ResultsError):
            differences.program_differences(self.jobs(blocked), workers=2)


class Share(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pictures-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, pixels):
        path = os.path.join(self.folder, name)
        results.write_whole(path, pictures.encode_png(*pixels))
        return path

    def test_percent(self):
        for share, text in ((0, "0%"), (0.0004, "<0.1%"), (0.001, "0.1%"), (0.0345, "3.5%"),
                            (0.9996, "99.9%"), (1, "100%")):
            with self.subTest(share=share):
                self.assertEqual(differences.percent(share), text)

    def test_pictures_of_two_scales_are_compared_at_the_scale_they_share(self):
        one = self.write("one.png", window(1, 20))
        two = self.write("two.png", window(2, 20))
        diff_folder = os.path.join(self.folder, "diff")
        shot = differences.picture_difference("p", 1, (one, 1), (two, 2), diff_folder)
        self.assertEqual((shot.error, shot.scale, shot.changed, shot.compared), ("", 1, 600, 60 * 60))
        self.assertEqual(pictures.size_of(shot.diff_path), (60, 60))
        self.assertEqual(differences.percent(shot.share), "16.7%")
        # Two 2x desktops are compared in device pixels, byte for byte.
        same = differences.picture_difference("p", 2, (two, 2), (two, 2), diff_folder)
        self.assertEqual((same.changed, same.scale, same.compared, same.diff_path), (0, 2, 120 * 100, None))

    def test_a_folder_another_worker_removes_meanwhile_is_made_again(self):
        # Workers share a desktop's difference folder, and one whose difference stayed
        # empty removes it: between another worker's making it and opening a file in it
        # (seen then as a folder that exists but is not one, or as a file's missing folder).
        a = self.write("a.png", picture(4, 4, lambda x, y: WHITE))
        b = self.write("b.png", picture(4, 4, lambda x, y: BLACK if x == y else WHITE))
        real_makedirs = os.makedirs

        def removed_after_making(folder, *arguments):
            real_makedirs(folder, *arguments)
            os.rmdir(folder)

        def made_elsewhere_then_removed(folder, *arguments):
            raise FileExistsError(17, "File exists", folder)
        for name, race in (("after making", removed_after_making), ("while making", made_elsewhere_then_removed)):
            with self.subTest(name):
                diff_folder = os.path.join(self.folder, "diff-" + name.replace(" ", "-"))
                raced = []

                def makedirs_once_raced(folder, *arguments):
                    if not raced:
                        raced.append(folder)
                        return race(folder, *arguments)
                    return real_makedirs(folder, *arguments)
                with mock.patch.object(differences.os, "makedirs", makedirs_once_raced):
                    shot = differences.picture_difference("p", 1, (a, 1), (b, 1), diff_folder)
                self.assertEqual(raced, [diff_folder])
                self.assertEqual((shot.error, shot.changed), ("", 4))
                self.assertEqual(os.listdir(diff_folder), ["p.1.png"])
        # A file where the folder belongs stays an error, after a few tries.
        blocked = os.path.join(self.folder, "blocked")
        results.write_whole(blocked, b"")
        with self.assertRaisesRegex(results.ResultsError, "cannot write .*blocked/p.1.png: File exists"):
            differences.picture_difference("p", 1, (a, 1), (b, 1), blocked)

    def test_the_summary_gives_the_share_of_changed_pixels(self):
        class Side:
            def __init__(self, name, pictures_of, outputs):
                self.name, self.pictures, self.outputs, self.scale = name, pictures_of, outputs, 1
        a = self.write("a.png", picture(10, 10, lambda x, y: WHITE))
        b = self.write("b.png", picture(10, 10, lambda x, y: BLACK if x < 3 and y == 0 else WHITE))
        base = Side("one", {"p": [a, a]}, {"p": "1\n"})
        other = Side("two", {"p": [b, a]}, {"p": "2\n"})
        found = differences.ProgramDifference("p", base, other, os.path.join(self.folder, "diff"))
        self.assertEqual(found.kind, "lines")
        self.assertEqual(differences.summary([base, other], [found]), "two: 1 line, 1.5% of pixels")
        other.outputs = {"p": "1\n"}
        found = differences.ProgramDifference("p", base, other, os.path.join(self.folder, "diff"))
        self.assertEqual((found.kind, differences.summary([base, other], [found])), ("pictures", "two: 1.5% of pixels"))


if __name__ == "__main__":
    main()
