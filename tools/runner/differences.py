"""What differs between two desktops' results, program by program: the changed
numbers of its output (as `probes compare` gives them) and its pictures, pixel by
pixel, with a difference picture of the changed pixels in magenta."""
import os

from . import compare, pictures, results


class PictureDifference:
    def __init__(self, number, path_a, path_b, diff_path, changed, error="", box=None):
        self.number = number
        self.box = box
        self.path_a, self.path_b, self.diff_path = path_a, path_b, diff_path
        self.changed = changed
        self.error = error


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
            self.pictures.append(picture_difference(name, index + 1, path_a, path_b, diff_folder))

    @property
    def text_differs(self):
        return bool(self.missing or self.lines)

    @property
    def pictures_differ(self):
        return any(shot.changed != 0 for shot in self.pictures)

    @property
    def changed_lines(self):
        return sum(1 for line in self.lines if line[6:7] != "+")


def picture_difference(name, number, path_a, path_b, diff_folder):
    if not path_a or not path_b:
        return PictureDifference(number, path_a, path_b, None, None, "only on one side")
    try:
        changed, picture, box = pictures.difference(pictures.read_png(path_a), pictures.read_png(path_b))
    except (OSError, pictures.PictureError) as error:
        return PictureDifference(number, path_a, path_b, None, None, str(error))
    diff_path = None
    if changed:
        os.makedirs(diff_folder, exist_ok=True)
        diff_path = os.path.join(diff_folder, f"{name}.{number}.png")
        results.write_whole(diff_path, pictures.encode_png(*picture))
    return PictureDifference(number, path_a, path_b, diff_path, changed, box=box)


def summary(sides, found):
    """One line of what differs on each desktop against the first."""
    parts = []
    for side, difference in zip(sides[1:], found):
        pieces = []
        if difference.missing:
            pieces.append("missing in " + ", ".join(difference.missing))
        elif difference.lines:
            changed = difference.changed_lines
            pieces.append(f"{changed} line{'s' if changed != 1 else ''}")
        pixels = sum(shot.changed or 0 for shot in difference.pictures)
        if pixels:
            pieces.append(f"{pixels} pixel{'s' if pixels != 1 else ''}")
        if pieces:
            parts.append(f"{side.name}: " + ", ".join(pieces))
    return "; ".join(parts) if parts else "identical"
