"""What differs between two desktops' results, program by program: the changed
numbers of its output (as `probes compare` gives them) and its pictures, pixel by
pixel, with a difference picture of the changed pixels in magenta.

Pictures are compared at one scale. Two pictures of desktops of the same scale are
compared as they are, pixel by pixel: a pixel is changed when a channel differs by
more than TOLERANCE. Otherwise each is first made as small as the scale both
share (their greatest common divisor: 1 for a 1x and a 2x desktop, so a 2x picture
is halved, each pixel the mean of a 2x2 block), and then, since the window
manager draws its frame in device pixels at every scale, the two are aligned on
their insides (pictures.alignment); text and edges drawn at two scales never
agree pixel for pixel, so a pixel is changed only when no pixel within one pixel
of it in the other picture is within ACROSS_SCALES_TOLERANCE. Where only one of
the two pictures covers, the pixels are changed.

Where every pixel changes colour (another theme), the pixels say nothing about
the layout: the two windows' widget boxes do (boxes.py), paired between the two
desktops and compared in logical pixels, whatever the scales.
"""
import collections
import itertools
import math
import multiprocessing
import os
import signal

from . import boxes, pictures
from ..data import compare, results

# Of 255 per channel. At one scale the same drawing gives the same bytes: the
# tolerance only keeps out a shade's last bits (a gradient, a blend).
TOLERANCE = 16
ACROSS_SCALES_TOLERANCE = 64


class PictureDifference:
    def __init__(self, number, path_a, path_b, diff_path=None, changed=None, error="", box=None,
                 compared=0, scale=1, origin_b=(0, 0), offset=(0, 0)):
        self.number = number
        self.offset = offset  # where b's origin lies in a, in pixels at `scale`
        self.box = box
        self.path_a, self.path_b, self.diff_path = path_a, path_b, diff_path
        self.changed = changed
        self.compared = compared  # pixels compared (of the larger of the two), at `scale`
        self.scale = scale
        self.origin_b = origin_b  # where b's top-left lies in the difference picture, its device pixels
        self.error = error
        # Each side's widget boxes (or None and a note why not), and how they changed.
        (self.widgets_a, self.note_a), (self.widgets_b, self.note_b) = widgets_of(path_a), widgets_of(path_b)
        self.geometry = (boxes.compare(self.widgets_a, self.widgets_b)
                         if self.widgets_a and self.widgets_b else None)

    @property
    def geometry_text(self):
        """"geometry identical", "2 boxes moved, 1 resized", or why it is unknown."""
        if self.geometry:
            return self.geometry.counts().text()
        return "geometry unknown: " + "; ".join(note for note in (self.note_a, self.note_b) if note)

    @property
    def share(self):
        return self.changed / self.compared if self.compared else 0.0


class ProgramDifference:
    """What differs in one program between the baseline and another desktop."""

    def __init__(self, name, base, other, diff_folder):
        text_a, text_b = base.outputs.get(name), other.outputs.get(name)
        self.missing = [side.name for side, text in ((base, text_a), (other, text_b)) if text is None]
        self.lines = []
        if not self.missing and text_a != text_b:
            self.lines = compare.line_differences(text_a.split("\n"), text_b.split("\n"))
        self.pictures = []
        shots_a, shots_b = base.pictures.get(name, []), other.pictures.get(name, [])
        for index in range(max(len(shots_a), len(shots_b))):
            path_a = shots_a[index] if index < len(shots_a) else None
            path_b = shots_b[index] if index < len(shots_b) else None
            self.pictures.append(picture_difference(name, index + 1, (path_a, base.scale),
                                                    (path_b, other.scale), diff_folder))

    @property
    def text_differs(self):
        return bool(self.missing or self.lines)

    @property
    def pictures_differ(self):
        return any(shot.changed != 0 for shot in self.pictures)

    @property
    def changed_lines(self):
        return sum(1 for line in self.lines if line[6:7] != "+")

    @property
    def changed_pixels(self):
        return sum(shot.changed or 0 for shot in self.pictures)

    @property
    def compared_pixels(self):
        return sum(shot.compared for shot in self.pictures)

    def geometry(self):
        """(Counts summed over the windows whose boxes both desktops have, the
        numbers of the windows whose boxes are unknown)."""
        counts, unknown = boxes.Counts(), []
        for shot in self.pictures:
            if shot.geometry:
                counts += shot.geometry.counts()
            elif shot.path_a and shot.path_b:
                unknown.append(shot.number)
        return counts, unknown

    @property
    def kind(self):
        """"lines" when its output differs, else "pictures" when a picture does,
        else "none"."""
        return "lines" if self.text_differs else "pictures" if self.pictures_differ else "none"


# The jobs of the comparison under way, left to the workers it forks (which
# inherit them rather than have them sent).
_JOBS = []


class _Stopped(Exception):
    """SIGTERM or SIGHUP arrived while workers were comparing."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


def program_differences(jobs, workers=None):
    """[ProgramDifference] of each job (name, base, other, diff_folder), in order
    (see Comparison)."""
    with Comparison(jobs, workers) as comparison:
        return comparison.results()


_STOPPING = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


class Comparison:
    """The programs of `jobs` (name, base, other, diff_folder) compared over the
    machine's cores while the caller goes on (`with`; results() waits for them):
    each program's desktops in one worker (which reads the baseline's pictures
    once), the costliest first, the pictures kept divided among the workers.
    Interrupted (Ctrl-C, SIGTERM, SIGHUP) or failed, inside the `with` or in a
    worker, the workers are ended and no difference picture is left; a signal
    then ends the process as it would have."""

    def __init__(self, jobs, workers=None):
        self.jobs = jobs
        self.workers = min(workers or len(os.sched_getaffinity(0)), len({job[0] for job in jobs}))
        if "fork" not in multiprocessing.get_all_start_methods():
            self.workers = 1
        self.pool = self.earlier = self.running = None

    def __enter__(self):
        if self.workers <= 1:
            return self
        by_program = {}
        for index, job in enumerate(self.jobs):
            by_program.setdefault(job[0], []).append(index)
        # The costliest first, so that no worker is left with a large one at the end.
        costs = {name: sum(_pixels(path) for index in indices for side in self.jobs[index][1:3]
                           for path in side.pictures.get(name, []))
                 for name, indices in by_program.items()}
        work = sorted(by_program.values(), key=lambda indices: -costs[self.jobs[indices[0]][0]])

        def stop(number, frame):
            raise _Stopped(number)
        self.earlier = {number: signal.signal(number, stop) for number in (signal.SIGTERM, signal.SIGHUP)}
        try:
            _JOBS[:] = self.jobs
            # Signals wait while the workers are forked: a pool stopped half made would
            # leave the workers already forked to no one.
            held = signal.pthread_sigmask(signal.SIG_BLOCK, _STOPPING)
            try:
                self.pool = multiprocessing.get_context("fork").Pool(self.workers, initializer=_worker,
                                                                     initargs=(self.workers,))
                self.running = self.pool.imap_unordered(_compare, work)
            finally:
                signal.pthread_sigmask(signal.SIG_SETMASK, held)
        except BaseException as error:
            self.__exit__(type(error), error, None)
            raise
        return self

    def results(self):
        if self.pool is None:
            return [ProgramDifference(*job) for job in self.jobs]
        found = [None] * len(self.jobs)
        for indices, differences in self.running:
            for index, difference in zip(indices, differences):
                found[index] = difference
        self.pool.close()
        self.pool.join()
        return found

    def __exit__(self, kind, error, trace):
        if self.pool is None and self.earlier is None:
            return
        try:
            if self.pool is not None:
                if error is not None:
                    self.pool.terminate()
                self.pool.join()
        finally:
            if error is not None:
                for folder in {job[3] for job in self.jobs}:
                    _remove_pictures(folder)
            for number, handler in (self.earlier or {}).items():
                signal.signal(number, handler)
            _JOBS[:] = []
            self.pool = self.earlier = None
        if isinstance(error, _Stopped):
            signal.signal(error.number, signal.SIG_DFL)
            os.kill(os.getpid(), error.number)


def _worker(workers):
    # Ctrl-C reaches the whole process group: the report ends its workers itself.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, _STOPPING)  # blocked while it was forked
    _Cache.kept, _Cache.bytes, _Cache.share = collections.OrderedDict(), 0, workers


def _compare(indices):
    return indices, [ProgramDifference(*_JOBS[index]) for index in indices]


def _pixels(path):
    """A picture's pixels, from its header (0 when it cannot be read: its
    comparison says why)."""
    try:
        width, height = pictures.size_of(path)
    except (OSError, pictures.PictureError):
        return 0
    return width * height


def _remove_pictures(folder):
    """Removes the difference pictures of a comparison that did not end (some
    half-written by a worker ended mid-write), and their folder."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if name.endswith(".png") or name.endswith(".png" + results.TEMPORARY_SUFFIX):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass
    try:
        os.rmdir(folder)
    except OSError:
        pass


# Decoded pictures kept for the next comparison (the baseline's are compared with
# every other desktop's in turn), by bytes for the whole report, divided evenly
# among its workers: a picture larger than a quarter of a worker's share is never
# kept but read anew as it is compared, a few rows at a time.
CACHE_BYTES = 96 * 1024 * 1024


class _Cache:
    kept = collections.OrderedDict()  # (path, factor, stamp): picture, least recent first
    bytes = 0
    share = 1  # the workers CACHE_BYTES is divided among


def _picture(path, factor):
    """A picture made `factor` times smaller: kept whole when it is small, else its
    rows are read from the file as they are taken (each call, a fresh reading)."""
    found = os.stat(path)
    key = (path, factor, (found.st_ino, found.st_size, found.st_mtime_ns))
    if key in _Cache.kept:
        _Cache.kept.move_to_end(key)
        return _Cache.kept[key]
    width, height, rows = pictures.png_rows(path)
    cost = (width // factor) * 3 * (height // factor)
    limit = CACHE_BYTES // _Cache.share
    if cost * 4 > limit:
        return pictures.reduce((width, height, rows), factor)
    picture = pictures.reduce((width, height, list(rows)), factor)
    _Cache.kept[key] = picture
    _Cache.bytes += cost
    while _Cache.bytes > limit:
        _, (width, height, _) = _Cache.kept.popitem(last=False)
        _Cache.bytes -= width * 3 * height
    return picture


# Workers write the difference pictures of one desktop into one folder, and each removes
# the folder when it stayed empty: another worker may remove it between making it and
# opening a file in it, so the two are tried again, a few times.
FOLDER_TRIES = 5


def _open_in(folder, temporary):
    """`temporary` opened for writing in `folder`, made first when needed."""
    for attempt in range(FOLDER_TRIES):
        try:
            os.makedirs(folder, 0o777, True)
            return open(temporary, "wb")
        except (FileExistsError, FileNotFoundError):
            # FileExistsError: made by another worker, then removed before it was
            # seen to be a folder; FileNotFoundError: removed before the file was made.
            if attempt == FOLDER_TRIES - 1:
                raise


def _write_difference(path, make):
    """Writes the difference `make(sink)` makes, row by row, under a temporary name
    first; keeps it only when it changed a pixel. Returns what `make` returned.
    Raises ResultsError when the file cannot be written; what `make` raises (a
    picture that cannot be read) passes through, and nothing stays behind."""
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, "." + name + results.TEMPORARY_SUFFIX)

    def writing(step, *arguments):
        try:
            return step(*arguments)
        except OSError as error:
            raise results.ResultsError(f"cannot write {path}: {error.strerror or error}") from error
    file = writing(_open_in, folder, temporary)
    try:
        with file:
            writer = writing(pictures.PngWriter, file)
            found = make(lambda row: writing(writer.add, row))
            if found[0]:
                writing(writer.finish)
        if found[0]:
            writing(os.replace, temporary, path)
    finally:
        if os.path.exists(temporary):
            os.unlink(temporary)
        try:
            os.rmdir(folder)  # when it stayed empty
        except OSError:
            pass
    return found


def widgets_of(path):
    """(Widgets or None, a note why there are none) of a picture's widget boxes."""
    if not path:
        return None, ""
    try:
        size = pictures.size_of(path)
    except (OSError, pictures.PictureError):
        return None, "the picture cannot be read"
    return boxes.of_picture(path, size)


def common_scale(scale_a, scale_b):
    return math.gcd(scale_a, scale_b)


def picture_difference(name, number, side_a, side_b, diff_folder, place=None):
    """The difference of picture `number` of two desktops, each given as (path or
    None, the desktop's scale); `place` is where b's origin lies in a, in a's
    logical pixels, when it is known (else where the pixels align best)."""
    (path_a, scale_a), (path_b, scale_b) = side_a, side_b
    if not path_a or not path_b:
        return PictureDifference(number, path_a, path_b, error="only on one side")
    scale = common_scale(scale_a, scale_b)
    offset = origin_b = (0, 0)
    diff_path = os.path.join(diff_folder, f"{name}.{number}.png")
    try:
        if place is not None:
            # Only the part of a that b is of is compared: b is that part, nothing around it.
            offset = (round(place[0] * scale), round(place[1] * scale))

            def make(sink):
                b = _picture(path_b, scale_b // scale)
                a = _part_of(_picture(path_a, scale_a // scale), offset, b, path_a, path_b)
                return pictures.difference(a, b, TOLERANCE if scale_a == scale_b else ACROSS_SCALES_TOLERANCE,
                                           near=scale_a != scale_b, sink=sink)
        elif scale_a == scale_b:
            def make(sink):
                return pictures.difference(_picture(path_a, 1), _picture(path_b, 1), TOLERANCE, sink=sink)
        else:
            # The pictures are read twice: once to align them, once to compare them.
            offset = pictures.alignment(_picture(path_a, scale_a // scale), _picture(path_b, scale_b // scale),
                                        sign=1 if scale_a < scale_b else -1)
            origin_b = (max(offset[0], 0), max(offset[1], 0))

            def make(sink):
                return pictures.difference(_picture(path_a, scale_a // scale), _picture(path_b, scale_b // scale),
                                           ACROSS_SCALES_TOLERANCE, offset=offset, near=True, sink=sink)
        changed, (width, height, _), box = _write_difference(diff_path, make)
    except (OSError, pictures.PictureError) as error:
        return PictureDifference(number, path_a, path_b, error=str(error))
    return PictureDifference(number, path_a, path_b, diff_path if changed else None, changed, box=box,
                             compared=width * height, scale=scale, origin_b=origin_b, offset=offset)


def _part_of(a, at, b, path_a, path_b):
    """The part of picture a (from `at`, in its pixels) that picture b shows."""
    width, height, rows = a
    left, top = min(max(at[0], 0), width), min(max(at[1], 0), height)
    part = (min(b[0], width - left), min(b[1], height - top))
    if not (part[0] and part[1]):
        raise pictures.PictureError(f"{path_b}: it lies outside {path_a}")
    return (part[0], part[1],
            [row[3 * left:3 * (left + part[0])] for row in itertools.islice(rows, top, top + part[1])])


def onion_shift(shot):
    """Where b's picture lies over a's in an onion skin, in logical pixels: their
    client areas on each other where both have boxes (the window manager draws its
    frame in device pixels at every scale, so at two scales the insides lie apart),
    else where the difference placed it."""
    if shot.widgets_a and shot.widgets_b and shot.widgets_a.client and shot.widgets_b.client:
        return (shot.widgets_a.client[0] - shot.widgets_b.client[0],
                shot.widgets_a.client[1] - shot.widgets_b.client[1])
    return shot.offset[0] / shot.scale, shot.offset[1] / shot.scale


class PortPictures:
    """A port's pictures of its windows (files named as the run's, beside its port
    file) set against the first desktop's. A port's picture as large as the
    original's client area is of that area alone, and placed on it."""

    name = "port"

    def __init__(self, folder, base, names, diff_folder):
        self.folder = folder
        self.found = {}  # program -> [PictureDifference], of the pictures the port gives
        for name in names:
            shots = []
            for number, path_a in enumerate(base.pictures.get(name, []), start=1):
                path_b = os.path.join(folder, os.path.basename(path_a))
                if not os.path.isfile(path_b):
                    continue
                try:
                    width_b, height_b = pictures.size_of(path_b)
                except (OSError, pictures.PictureError) as error:
                    shot = PictureDifference(number, path_a, path_b, error=str(error))
                    shot.scale_b, shot.place = 1, None
                    shots.append(shot)
                    continue
                widgets_a, _ = widgets_of(path_a)
                scale_b, place = 1, None
                if widgets_a:
                    width_a = widgets_a.size[0]
                    scale_b = min(max(1, round(width_b / width_a)), 4) if width_a else 1
                    client = widgets_a.client
                    if client and abs(width_b / scale_b - client[2]) <= 1 and abs(height_b / scale_b - client[3]) <= 1:
                        scale_b = max(1, round(width_b / client[2]))
                        place = (client[0], client[1])
                shot = picture_difference(name, number, (path_a, base.scale), (path_b, scale_b),
                                          diff_folder, place)
                shot.scale_b, shot.place = scale_b, place
                shots.append(shot)
            if shots:
                self.found[name] = shots


def percent(share):
    """A share of pixels as the summary gives it: "0.4%", "<0.1%", "100%"."""
    if share <= 0:
        return "0%"
    if share < 0.001:
        return "<0.1%"
    if share >= 1:
        return "100%"
    return f"{min(share * 100, 99.9):.1f}%"


def pixels_text(difference):
    """"3.2% of pixels" for what a program's pictures changed, or ""."""
    if not difference.changed_pixels:
        return ""
    return f"{percent(difference.changed_pixels / difference.compared_pixels)} of pixels"


def gist(difference):
    """What differs on one desktop against the first, as "3 lines, 4.2% of
    pixels", or ""."""
    pieces = []
    if difference.missing:
        pieces.append("missing in " + ", ".join(difference.missing))
    elif difference.lines:
        changed = difference.changed_lines
        pieces.append(f"{changed} line{'s' if changed != 1 else ''}")
    if difference.changed_pixels:
        pieces.append(pixels_text(difference))
    return ", ".join(pieces)


def geometry_gist(difference):
    """How the boxes of a program's windows changed on one desktop against the
    first: "geometry identical", "3 boxes moved, 1 resized", what is unknown, or
    "" when no window is on both."""
    counts, unknown = difference.geometry()
    known = any(shot.geometry for shot in difference.pictures)
    if not known and not unknown:
        return ""
    if not known:
        return "geometry unknown (no widget boxes)"
    text = counts.text()
    if unknown:
        text += f", boxes of window{'s' if len(unknown) > 1 else ''} {', '.join(map(str, unknown))} unknown"
    return text


def geometry_summary(sides, found):
    """One line of how the windows' boxes changed on each desktop against the
    first: "font: 3 boxes moved, 1 resized", "geometry identical", or ""."""
    gists = [(side.name, geometry_gist(difference)) for side, difference in zip(sides[1:], found)]
    changed = [f"{name}: {gist}" for name, gist in gists if gist and gist != "geometry identical"]
    if changed:
        return "; ".join(changed)
    return "geometry identical" if any(gist for _, gist in gists) else ""


def summary(sides, found):
    """One line of what differs on each desktop against the first."""
    parts = [f"{side.name}: {gist(difference)}" for side, difference in zip(sides[1:], found) if gist(difference)]
    return "; ".join(parts) if parts else "identical"
