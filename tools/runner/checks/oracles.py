"""Rows for the reference oracles (command-line programs, no display)."""
import math

from .table import F, Group, Many, Promise, R, Row, Series, Variant, name_fields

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
STRIPLINE_FIELDS = "w h t a er z0 ang_l eps_eff cond diel skin twelfth"
STRIPLINE_UNITS = "m m m m factor ohm rad factor dB dB m factor"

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

    def __init__(self):
        self.name = self.key = None
        name_fields(self, None, 1, "text")

    def locate(self, line):
        return [(0, len(line))]

    def parse(self, line):
        if line and set(line) <= {"0", "1"}:
            return (line,), None
        return None, "is not a row of 0 and 1 modules"


def _sort_diffs_follow_no(report):
    """A "first diff" line follows a verdict exactly when the verdict is "no"."""
    return all(bool(order.diff) == (order.verdict == "no") for order in report.orders)


def _slot_lists(report):
    return [(slot.slot, str(slot.files).split(" ")[:-1]) for slot in report.slots]


ROWS = {
    "stripline_reference_table": Row(
        status=0, gui=False,
        lines=[STRIPLINE_HEADER,
               Series(*[F(STRIPLINE_ROW, *inputs, name=f"case_{number}", fields=STRIPLINE_FIELDS,
                          units=STRIPLINE_UNITS)
                        for number, inputs in enumerate(STRIPLINE_INPUTS, start=1)], name="cases")],
        relations=[
            Promise("eps_eff is er itself on every row",
                lambda report: all(case.eps_eff == case.er for case in report.cases)),
            Promise("cases 6 and 7 (mirror images): ang_l, diel and skin identical",
                lambda report: (report.case_6.ang_l, report.case_6.diel, report.case_6.skin)
                == (report.case_7.ang_l, report.case_7.diel, report.case_7.skin)),
            Promise("cases 6 and 7: Z0 and cond agree but for the last bits",
                lambda report: math.isclose(report.case_6.z0, report.case_7.z0, rel_tol=1e-14)
                and math.isclose(report.case_6.cond, report.case_7.cond, rel_tol=1e-14)),
            Promise("conductor loss falls as the strip widens (cases 3, 1, 8, 2: same stack)",
                lambda report: report.case_3.cond > report.case_1.cond > report.case_8.cond
                > report.case_2.cond),
        ],
    ),
    "plot_file_sort_check": Row(
        status=0, gui=False,
        lines=[Series(*[Group(F(SORT_VERDICT, name, name="verdict", units="text"),
                              Many(F(SORT_DIFF, fields="position got expected",
                                     units="index text text"), 0, 1, name="diff"))
                        for name in ("newest-first", "oldest-first", "by name")], name="orders")],
        relations=[
            Promise("verdicts are \"MATCHES Nerix\" or \"no\"",
                lambda report: all(order.verdict in ("MATCHES Nerix", "no") for order in report.orders)),
            Promise("a \"first diff\" line follows exactly the \"no\" verdicts",
                _sort_diffs_follow_no),
            Promise("the drill file sorts first, so a difference is at position 2 or later",
                lambda report: all(diff.position >= 2 for order in report.orders
                                   for diff in order.diff)),
        ],
    ),
    "plot_file_slot_order": Row(
        status=0, gui=False,
        lines=[Series(*[Group(F(SLOT_HEADER, slot, name="slot", units="id"),
                              R(r"   ((?:\S+ )+)", name="files", units="text[]"))
                        for slot in range(20)], name="slots")],
        relations=[
            Promise("every list holds the twenty plot files once each",
                lambda report: all(len(names) == 20 and set(names) == PLOT_FILES
                                   for _, names in _slot_lists(report))),
            Promise("\"PTH.drl\" stands at the slot's position",
                lambda report: all(names[slot] == "PTH.drl" for slot, names in _slot_lists(report))),
        ],
    ),
    "barcode_matrix_dump": Row(
        status=0, gui=False,
        # Further argument vectors: each kind, texts that need an ECI or do not fit,
        # and the argument errors (status 2).
        variants=[
            Variant("qr-1", ("qr", "1", "Nerix")),
            Variant("microqr-1", ("microqr", "1", "Nerix")),
            Variant("datamatrix-0", ("datamatrix", "0", "Nerix")),
            Variant("code128-0", ("code128", "0", "Nerix")),
            Variant("code39-0", ("code39", "0", "NERIX")),
            Variant("code39-umlaut", ("code39", "1", "Gr\u00fc\u00dfe"), checked=False),  # an ERROR line
            Variant("qr-too-long", ("qr", "1", "A" * 8000), checked=False),  # an ERROR line
            Variant("qr-eci", ("qr", "1", "a" * 15 + "\u00e9")),
            Variant("datamatrix-eci", ("datamatrix", "0", "\u00e9" * 8)),
            Variant("microqr-no-eci", ("microqr", "1", "a" * 14 + "\u00e9")),
            Variant("unknown-kind", ("QR", "1", "Nerix"), status=2, checked=False),
            Variant("too-few-arguments", ("qr", "1"), status=2, checked=False),
        ],
        lines=[F("%d %d", name="size", fields="rows width", units="count module"),
               Many(Modules(), 1, name="matrix"),
               F("height %g", name="height", units="module"),
               R(r"heights((?: \S+)*)", name="heights", units="module[]")],
        relations=[
            Promise("exactly `rows` matrix lines",
                lambda report: len(report.matrix) == report.size.rows),
            Promise("every matrix line is `width` modules wide",
                lambda report: all(len(row) == report.size.width for row in report.matrix)),
            Promise("\"heights\" lists `rows` numbers",
                lambda report: len(str(report.heights).split()) == report.size.rows),
        ],
    ),
}
