"""Rows for the reference oracles (command-line programs, no display)."""
import math

from .table import F, Many, R, Rel, Row

STRIPLINE_HEADER = ("  //  W(m)      H(m)      T(m)      A(m)      er     Z0            ang_l(rad)    "
                    "eps_eff  cond(dB)      diel(dB)      skin(m)")
STRIPLINE_ROW = ("  [%.6g, %.6g, %.6g, %.6g, %.6g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, "
                 "%.17g],")
# W, H, T, A, er of the eight cases, in output order.
STRIPLINE_INPUTS = [
    (0.0002, 0.0016, 3.5e-5, 0.0008, 4.5),
    (0.001, 0.0016, 3.5e-5, 0.0008, 4.5),
    (0.0001, 0.0016, 3.5e-5, 0.0008, 4.5),
    (0.00035, 0.0016, 1.75e-5, 0.0005, 2.2),
    (0.002, 0.0016, 7e-5, 0.001, 10.2),
    (0.0005, 0.0016, 3.5e-5, 0.0003, 4.5),
    (0.0005, 0.0016, 3.5e-5, 0.001265, 4.5),
    (0.000512, 0.0016, 3.5e-5, 0.0008, 4.5),
]
Z0, ANG_L, EPS_EFF, COND, DIEL, SKIN = 5, 6, 7, 8, 9, 10

SORT_VERDICT = "%-14s -> %s"
SORT_DIFF = "     first diff at %zu: got %s, Nerix %s"

SLOT_HEADER = "drill at input slot %2d gives dialog order:"

PLOT_FILES = {
    "PTH.drl", "B_Courtyard.gbr", "F_Fab.gbr", "Top_layer.gbr", "In1_Cu.gbr", "In2_Cu.gbr",
    "B_Cu.gbr", "F_Adhesive.gbr", "B_Adhesive.gbr", "F_Paste.gbr", "B_Paste.gbr",
    "B_Silkscreen.gbr", "F_Mask.gbr", "B_Mask.gbr", "User_Drawings.gbr", "User_Comments.gbr",
    "Edge_Cuts.gbr", "Margin.gbr", "F_Courtyard.gbr", "F_Silkscreen.gbr",
}


class Modules:
    """One matrix row of the barcode dump: only 0 and 1. It parses to the row itself,
    so relations can measure its width (a number would lose leading zeros)."""

    def parse(self, line):
        if line and set(line) <= {"0", "1"}:
            return (line,), None
        return None, "is not a row of 0 and 1 modules"


def _sort_diffs_follow_no(lines):
    """A "first diff" line follows a verdict exactly when the verdict is "no"."""
    for index, line in enumerate(lines):
        if len(line) == 2:
            has_diff = index + 1 < len(lines) and len(lines[index + 1]) == 3
            if has_diff != (line[1] == "no"):
                return False
    return True


def _slot_lists(lines):
    return [line[0].split(" ")[:-1] for line in lines[1::2]]


ROWS = {
    "stripline_reference_table": Row(
        status=0, gui=False,
        lines=[STRIPLINE_HEADER] + [F(STRIPLINE_ROW, *inputs) for inputs in STRIPLINE_INPUTS],
        relations=[
            Rel("eps_eff is er itself on every row",
                lambda lines: all(row[EPS_EFF] == row[4] for row in lines[1:])),
            Rel("cases 6 and 7 (mirror images): ang_l, diel and skin identical",
                lambda lines: all(lines[6][i] == lines[7][i] for i in (ANG_L, DIEL, SKIN))),
            Rel("cases 6 and 7: Z0 and cond agree but for the last bits",
                lambda lines: all(math.isclose(lines[6][i], lines[7][i], rel_tol=1e-14)
                                  for i in (Z0, COND))),
            Rel("conductor loss falls as the strip widens (cases 3, 1, 8, 2: same stack)",
                lambda lines: lines[3][COND] > lines[1][COND] > lines[8][COND] > lines[2][COND]),
        ],
    ),
    "plot_file_sort_check": Row(
        status=0, gui=False,
        lines=[item for name in ("newest-first", "oldest-first", "by name")
               for item in (F(SORT_VERDICT, name), Many(F(SORT_DIFF), 0, 1))],
        relations=[
            Rel("verdicts are \"MATCHES Nerix\" or \"no\"",
                lambda lines: all(line[1] in ("MATCHES Nerix", "no")
                                  for line in lines if len(line) == 2)),
            Rel("a \"first diff\" line follows exactly the \"no\" verdicts",
                _sort_diffs_follow_no),
            Rel("the drill file sorts first, so a difference is at position 2 or later",
                lambda lines: all(line[0] >= 2 for line in lines if len(line) == 3)),
        ],
    ),
    "plot_file_slot_order": Row(
        status=0, gui=False,
        lines=[item for slot in range(20)
               for item in (F(SLOT_HEADER, slot), R(r"   ((?:\S+ )+)"))],
        relations=[
            Rel("every list holds the twenty plot files once each",
                lambda lines: all(len(names) == 20 and set(names) == PLOT_FILES
                                  for names in _slot_lists(lines))),
            Rel("\"PTH.drl\" stands at the slot's position",
                lambda lines: all(names[slot] == "PTH.drl"
                                  for slot, names in enumerate(_slot_lists(lines)))),
        ],
    ),
    "barcode_matrix_dump": Row(
        status=0, gui=False, args=["qr", "2", "Nerix"],
        lines=[F("%d %d"), Many(Modules(), 1), F("height %g"), R(r"heights((?: \S+)*)")],
        relations=[
            Rel("exactly `rows` matrix lines",
                lambda lines: len(lines) - 3 == lines[0][0]),
            Rel("every matrix line is `width` modules wide",
                lambda lines: all(len(row[0]) == lines[0][1] for row in lines[1:-2])),
            Rel("\"heights\" lists `rows` numbers",
                lambda lines: len(str(lines[-1][0]).split()) == lines[0][0]),
        ],
    ),
}
