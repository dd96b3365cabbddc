"""Checks of the reference oracles that one run against the output-check table cannot
make: bit-exact stripline values and their physics, the plot-file order against an
independent model of libstdc++'s std::sort, and barcode_matrix_dump over many
argument vectors.

    python3 test_oracles.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)

The oracles need no display.
"""
import math
import random
import subprocess
import unittest

from probetest import executable, main


def run(name, *args):
    """Runs an oracle with `args` (str or bytes); returns (status, stdout, stderr) as bytes."""
    done = subprocess.run([executable(name)] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout, done.stderr


# ---------------------------------------------------------------------------------
# Stripline table

PI = 3.141592653589793
PLANE_SPACING = 0.0016
# W, L, T, A, er, tand, f, sigma, murC
STRIPLINE_CASES = [
    (0.0002, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1.0),
    (0.001, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1.0),
    (0.0001, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1.0),
    (0.00035, 0.025, 1.75e-5, 0.0005, 2.2, 0.001, 5e9, 5.8e7, 1.0),
    (0.002, 0.01, 7e-5, 0.001, 10.2, 0.0023, 2e9, 5.8e7, 1.0),
    (0.0005, 0.05, 3.5e-5, 0.0003, 4.5, 0.02, 1e9, 5.8e7, 1.0),
    (0.0005, 0.05, 3.5e-5, 0.001265, 4.5, 0.02, 1e9, 5.8e7, 1.0),
    (0.000512, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1.0),
]
ROW_FORMAT = ("  [%.6g, %.6g, %.6g, %.6g, %.6g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, "
              "%.17g],")
Z0, ANG_L, EPS_EFF, COND, DIEL, SKIN = 5, 6, 7, 8, 9, 10


def model_line(case, b, branch=None):
    """The symmetric-stripline model in Python, whose binary operators also round every
    step in IEEE double and whose math.log/pow/sqrt are the C library's. Returns
    (Z, loss). `branch` forces "wide" or "narrow"; by default W / d decides."""
    W, L, T, A, er, tand, f, sigma, murC = case
    rs = math.sqrt((f / sigma) / 17.2)
    d = b - T
    if branch == "wide" or (branch is None and W / d >= 0.35):
        L1 = math.log(((b + b) - T) / d)
        L2 = math.log((((b * b) / d) / d) - 1.0)
        den = ((((b + b) * L1) - (T * L2)) / PI) + W
        Z = (((376.730313668 * d) / math.sqrt(er)) * 0.25) / den
        a = (((er * 2.02e-6) * Z) / d) * rs
        loss = ((math.log(((b + b) / T) - 1.0) * (((T + b) / d) / PI))
                + (((W + W) / d) + 1.0)) * a
        return Z, loss
    q, big = (W / T, T) if T / W > 1.0 else (T / W, W)
    g = 12.566370614359172 / q
    lg = math.log(g)
    de = (big * 0.5) * ((((q / PI) * (1.0 + lg)) + 1.0) + (math.pow(q, 1.65) * 0.236))
    Z = (59.95849163282242 / math.sqrt(er)) * math.log(((b * 4.0) / PI) / de)
    br = (((((de / b) + 0.5) + ((0.5 * q) / PI)) + (lg * 0.15915494309189535))
          + (math.pow(q, 0.65) * 0.1947)) - (math.pow(q, 1.65) * 0.0767)
    loss = (((0.01141 / Z) / de) * rs) * br
    return Z, loss


def model_row(case, first_branch=None):
    W, L, T, A, er, tand, f, sigma, murC = case
    skin = 1.0 / math.sqrt((((PI * f) * murC) * 1.2566370614e-6) * sigma)
    Z1, loss1 = model_line(case, (A + A) + T, first_branch)
    Z2, loss2 = model_line(case, ((PLANE_SPACING - A) + (PLANE_SPACING - A)) - T)
    Z0 = 2.0 / ((1.0 / Z2) + (1.0 / Z1))
    cond = (loss1 + loss2) * L
    diel = ((((8.685889638065035 * L) * 1.0479225109758408e-8) * f) * math.sqrt(er)) * tand
    ang_l = (f * ((L * 6.283185307179586) * math.sqrt(er))) / 299792458.0
    return ROW_FORMAT % (W, PLANE_SPACING, T, A, er, Z0, ang_l, er, cond, diel, skin,
                         math.sqrt(er) * 33.44481605351171)


def stripline_rows():
    status, out, err = run("stripline_reference_table")
    assert status == 0 and not err
    return out.decode().split("\n")[1:-1]


def fields(row):
    return row.strip().lstrip("[").rstrip("],").split(", ")


class StriplineTable(unittest.TestCase):
    def test_every_digit_equals_the_model_evaluated_in_the_written_order(self):
        # Any reordering, reassociation or fused multiply-add in the program changes
        # the last digits of some of the 56 seventeen-digit values.
        self.assertEqual(stripline_rows(), [model_row(case) for case in STRIPLINE_CASES])

    def test_case_4_first_half_lies_on_the_boundary_and_takes_the_wide_branch(self):
        W, L, T, A = STRIPLINE_CASES[3][:4]
        b1 = (A + A) + T
        self.assertEqual(W / (b1 - T), 0.35)
        row = stripline_rows()[3]
        self.assertEqual(row, model_row(STRIPLINE_CASES[3], first_branch="wide"))
        self.assertNotEqual(fields(row)[Z0],
                            fields(model_row(STRIPLINE_CASES[3], first_branch="narrow"))[Z0])

    def test_mirror_cases_6_and_7(self):
        case6, case7 = (fields(row) for row in stripline_rows()[5:7])
        for index in (ANG_L, DIEL, SKIN):
            self.assertEqual(case6[index], case7[index])
        for index in (Z0, COND):
            self.assertTrue(math.isclose(float(case6[index]), float(case7[index]), rel_tol=1e-14))

    def test_eps_eff_shows_the_nearest_doubles_in_full(self):
        rows = [fields(row) for row in stripline_rows()]
        self.assertEqual((rows[3][4], rows[3][EPS_EFF]), ("2.2", "2.2000000000000002"))
        self.assertEqual((rows[4][4], rows[4][EPS_EFF]), ("10.2", "10.199999999999999"))

    def test_against_physics(self):
        """Values worked out from textbook formulas, not from the model's own steps."""
        mu0 = 4e-7 * math.pi
        c = 299792458.0
        rows = [[float(value) for value in fields(row)] for row in stripline_rows()]
        for case, row in zip(STRIPLINE_CASES, rows):
            W, L, T, A, er, tand, f, sigma, murC = case
            with self.subTest(case=case):
                # Skin depth delta = 1 / sqrt(pi f mu sigma): about 2.09 um for copper at 1 GHz.
                self.assertAlmostEqual(row[SKIN] / (1 / math.sqrt(math.pi * f * mu0 * sigma)), 1, 9)
                # Phase length beta L = 2 pi f sqrt(er) L / c.
                self.assertAlmostEqual(row[ANG_L] / (2 * math.pi * f * math.sqrt(er) * L / c), 1, 9)
                # Dielectric attenuation pi f sqrt(er) tan(delta) / c in Np/m, in dB over L.
                nepers = math.pi * f * math.sqrt(er) * tand / c * L
                self.assertAlmostEqual(row[DIEL] / (nepers * 20 / math.log(10)), 1, 9)
        self.assertAlmostEqual(rows[0][SKIN], 2.0898e-6, 10)

        # Narrow, nearly centred strips: IPC-2141 Z0 = 60/sqrt(er) ln(1.9 b / (0.8 W + T)),
        # good to a few per cent.
        for index in (0, 2, 7):
            W, L, T, A, er = STRIPLINE_CASES[index][:5]
            ipc = 60 / math.sqrt(er) * math.log(1.9 * PLANE_SPACING / (0.8 * W + T))
            self.assertAlmostEqual(rows[index][Z0] / ipc, 1, delta=0.02, msg=f"case {index + 1}")

        # Wide centred strip: a 35 um strip lies a few per cent below Cohn's exact
        # zero-thickness impedance 30 pi / sqrt(er) K(k) / K(k'), k = sech(pi W / 2b).
        def elliptic_k(k):
            a, g = 1.0, math.sqrt(1 - k * k)
            for _ in range(40):
                a, g = (a + g) / 2, math.sqrt(a * g)
            return math.pi / (2 * a)
        W, er = STRIPLINE_CASES[1][0], STRIPLINE_CASES[1][4]
        k = 1 / math.cosh(math.pi * W / (2 * PLANE_SPACING))
        cohn = 30 * math.pi / math.sqrt(er) * elliptic_k(k) / elliptic_k(math.sqrt(1 - k * k))
        self.assertTrue(0.9 < rows[1][Z0] / cohn < 1.0, rows[1][Z0] / cohn)


# ---------------------------------------------------------------------------------
# Plot-file order

def libstdcxx_sort(items, less):
    """std::sort as libstdc++ implements it (introsort, threshold 16, median of three
    moved to the front, unguarded partition, final insertion sort), written from the
    algorithm's description. Returns a sorted copy."""
    a = list(items)
    threshold = 16

    def move_median_to_first(result, x, y, z):
        if less(a[x], a[y]):
            if less(a[y], a[z]):
                pick = y
            elif less(a[x], a[z]):
                pick = z
            else:
                pick = x
        elif less(a[x], a[z]):
            pick = x
        elif less(a[y], a[z]):
            pick = z
        else:
            pick = y
        a[result], a[pick] = a[pick], a[result]

    def unguarded_partition(first, last, pivot):
        while True:
            while less(a[first], a[pivot]):
                first += 1
            last -= 1
            while less(a[pivot], a[last]):
                last -= 1
            if not first < last:
                return first
            a[first], a[last] = a[last], a[first]
            first += 1

    def introsort_loop(first, last, depth):
        while last - first > threshold:
            if depth == 0:
                raise NotImplementedError("heap-sort fallback reached")
            depth -= 1
            move_median_to_first(first, first + 1, first + (last - first) // 2, last - 1)
            cut = unguarded_partition(first + 1, last, first)
            introsort_loop(cut, last, depth)
            last = cut

    def unguarded_linear_insert(i):
        value = a[i]
        while less(value, a[i - 1]):
            a[i] = a[i - 1]
            i -= 1
        a[i] = value

    def insertion_sort(first, last):
        for i in range(first + 1, last):
            if less(a[i], a[first]):
                value = a[i]
                a[first + 1:i + 1] = a[first:i]
                a[first] = value
            else:
                unguarded_linear_insert(i)

    if a:
        introsort_loop(0, len(a), 2 * (len(a).bit_length() - 1))
        if len(a) > threshold:
            insertion_sort(0, threshold)
            for i in range(threshold, len(a)):
                unguarded_linear_insert(i)
        else:
            insertion_sort(0, len(a))
    return a


def drill_first(a, b):
    def key(name):
        return 0 if len(name) > 3 and name[-4:] == ".drl" else 1
    return key(a) < key(b)


NEWEST_FIRST = [
    "F_Fab.gbr", "B_Courtyard.gbr", "F_Courtyard.gbr", "Margin.gbr", "Edge_Cuts.gbr",
    "User_Comments.gbr", "User_Drawings.gbr", "B_Mask.gbr", "F_Mask.gbr", "B_Silkscreen.gbr",
    "F_Silkscreen.gbr", "B_Paste.gbr", "F_Paste.gbr", "B_Adhesive.gbr", "F_Adhesive.gbr",
    "B_Cu.gbr", "In2_Cu.gbr", "In1_Cu.gbr", "Top_layer.gbr", "PTH.drl",
]
REFERENCE = [
    "PTH.drl", "B_Courtyard.gbr", "F_Fab.gbr", "Top_layer.gbr", "In1_Cu.gbr", "In2_Cu.gbr",
    "B_Cu.gbr", "F_Adhesive.gbr", "B_Adhesive.gbr", "F_Paste.gbr", "B_Paste.gbr",
    "B_Silkscreen.gbr", "F_Mask.gbr", "B_Mask.gbr", "User_Drawings.gbr", "User_Comments.gbr",
    "Edge_Cuts.gbr", "Margin.gbr", "F_Courtyard.gbr", "F_Silkscreen.gbr",
]
SORT_CASES = [("newest-first", NEWEST_FIRST), ("oldest-first", NEWEST_FIRST[::-1]),
              ("by name", sorted(NEWEST_FIRST))]


class PlotFileOrder(unittest.TestCase):
    def test_sort_check_reports_what_the_introsort_gives(self):
        expected = ""
        for name, files in SORT_CASES:
            result = libstdcxx_sort(files, drill_first)
            diff = next((i for i in range(len(result)) if result[i] != REFERENCE[i]), None)
            expected += "%-14s -> %s\n" % (name, "MATCHES Nerix" if diff is None else "no")
            if diff is not None:
                expected += "     first diff at %d: got %s, Nerix %s\n" % (
                    diff + 1, result[diff], REFERENCE[diff])
        self.assertEqual(run("plot_file_sort_check"), (0, expected.encode(), b""))

    def test_a_stable_sort_would_order_the_cases_differently(self):
        # Keeps the check above meaningful: the order really depends on the algorithm.
        self.assertTrue(any(libstdcxx_sort(files, drill_first)
                            != sorted(files, key=lambda name: not name.endswith(".drl"))
                            for _, files in SORT_CASES))

    def test_every_slot_order_sorts_into_the_reference_order(self):
        status, out, err = run("plot_file_slot_order")
        self.assertEqual((status, err), (0, b""))
        lines = out.decode().split("\n")
        self.assertEqual(lines[-1], "")
        blocks = list(zip(lines[0:-1:2], lines[1:-1:2]))
        self.assertEqual(len(blocks), 20)
        for slot, (header, names) in enumerate(blocks):
            with self.subTest(slot=slot):
                self.assertEqual(header, "drill at input slot %2d gives dialog order:" % slot)
                self.assertTrue(names.startswith("   ") and names.endswith(" "))
                order = names[3:-1].split(" ")
                self.assertEqual(order[slot], "PTH.drl")
                self.assertEqual(libstdcxx_sort(order, drill_first), REFERENCE)


# ---------------------------------------------------------------------------------
# Barcode matrix dump

USAGE = b"usage: barcode_matrix_dump <kind> <ecc> <text>\n"
KINDS = ["code39", "code128", "datamatrix", "qr", "microqr"]


def parse_dump(test, out):
    """Checks the shape of a matrix report; returns (rows, width, matrix lines)."""
    lines = out.decode("ascii").split("\n")
    test.assertEqual(lines[-1], "", "the report ends with a newline")
    rows, width = (int(value) for value in lines[0].split(" "))
    matrix = lines[1:1 + rows]
    test.assertEqual(len(lines), rows + 4, "size line, `rows` matrix lines, height, heights")
    for line in matrix:
        test.assertEqual(len(line), width)
        test.assertLessEqual(set(line), {"0", "1"})
    test.assertRegex(lines[rows + 1], r"^height \S+$")
    heights = lines[rows + 2].split(" ")
    test.assertEqual(heights[0], "heights")
    test.assertEqual(len(heights) - 1, rows)
    for value in heights[1:] + [lines[rows + 1][len("height "):]]:
        float(value)
    return rows, width, matrix


def check_outcome(test, args):
    """Any argument vector ends in one of the outcomes the program defines."""
    status, out, err = run("barcode_matrix_dump", *args)
    if status == 2:
        test.assertEqual(out, b"")
        if len(args) < 3:
            test.assertEqual(err, USAGE)
        else:
            kind = args[0] if isinstance(args[0], bytes) else args[0].encode()
            test.assertEqual(err, b"unknown kind " + kind + b"\n")
        return "argument error"
    test.assertEqual((status, err), (0, b""))
    if out.startswith(b"ERROR "):
        test.assertEqual(out.count(b"\n"), 1)
        test.assertTrue(out.endswith(b"\n"))
        return "error line"
    parse_dump(test, out)
    return "matrix"


class BarcodeMatrixDump(unittest.TestCase):
    def test_argument_errors(self):
        cases = [
            ([], USAGE),
            (["qr"], USAGE),
            (["qr", "1"], USAGE),
            (["nonsense", "x"], USAGE),
            (["QR", "1", "Nerix"], b"unknown kind QR\n"),
            (["Qr", "1", "Nerix"], b"unknown kind Qr\n"),
            (["DataMatrix", "0", "Nerix"], b"unknown kind DataMatrix\n"),
            (["code39 ", "0", "NERIX"], b"unknown kind code39 \n"),
            (["pdf417", "0", "Nerix"], b"unknown kind pdf417\n"),
            (["", "", ""], b"unknown kind \n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(run("barcode_matrix_dump", *args), (2, b"", message))

    def test_arguments_after_the_text_are_ignored(self):
        self.assertEqual(run("barcode_matrix_dump", "qr", "1", "Nerix", "more", "args"),
                         run("barcode_matrix_dump", "qr", "1", "Nerix"))

    def test_matrix_shape_for_every_kind(self):
        for kind in KINDS:
            for text in ["1", "NERIX 42", "Nerix", "Grüße"]:
                with self.subTest(kind=kind, text=text):
                    status, out, err = run("barcode_matrix_dump", kind, "1", text)
                    if out.startswith(b"ERROR "):  # Code 39 has no lower case or umlauts
                        self.assertEqual(kind, "code39")
                        continue
                    self.assertEqual((status, err), (0, b""))
                    parse_dump(self, out)

    def test_fixed_patterns_of_each_symbology(self):
        """Patterns the symbology standards put in every symbol; a wrong bit order
        within the bytes of a row breaks them."""
        rows, width, m = parse_dump(self, run("barcode_matrix_dump", "qr", "2", "Nerix")[1])
        finder = ["1111111", "1000001", "1011101", "1011101", "1011101", "1000001", "1111111"]
        for r in range(7):
            self.assertEqual(m[r][:7], finder[r])                   # top left
            self.assertEqual(m[r][width - 7:], finder[r])           # top right
            self.assertEqual(m[rows - 7 + r][:7], finder[r])        # bottom left
        self.assertEqual(m[6][8:width - 8], ("10" * width)[:width - 16])  # timing pattern

        rows, width, m = parse_dump(self, run("barcode_matrix_dump", "datamatrix", "0", "Nerix")[1])
        self.assertEqual({line[0] for line in m}, {"1"})            # solid left edge
        self.assertEqual(m[-1], "1" * width)                        # solid bottom edge
        self.assertEqual(m[0], ("10" * width)[:width])              # clock track on top

        rows, width, m = parse_dump(self, run("barcode_matrix_dump", "code128", "0", "Nerix")[1])
        self.assertEqual(rows, 1)
        self.assertTrue(m[0].endswith("1100011101011"))             # stop pattern

        rows, width, m = parse_dump(self, run("barcode_matrix_dump", "code39", "0", "NERIX")[1])
        self.assertTrue(m[0].startswith("100101101101"))            # start character *
        self.assertTrue(m[0].endswith("100101101101"))              # stop character *

    def test_eci_26_for_qr_and_datamatrix_only_beyond_ascii(self):
        """The ECI header shows in the symbol size, worked out from the capacities.
        QR version 1-L holds 152 data bits: byte mode costs 4 + 8 bits plus 8 per byte,
        an ECI 26 header 12 bits more; version 2 is 25 modules wide. Data Matrix 18x18
        holds 18 codewords, 20x20 holds 22: base 256 costs 2 plus one per byte, the ECI
        2 more. Micro QR M4-L holds 15 bytes and takes no ECI."""
        cases = [
            # kind, ecc, text, expected first line
            ("qr", "1", "a" * 16 + "\x7f", b"21 21"),  # 148 bits: no ECI up to byte 127
            ("qr", "1", "a" * 14 + "é", b"21 21"),    # 12 + 12 + 16 * 8 = 152 bits
            ("qr", "1", "a" * 15 + "é", b"25 25"),    # 160 bits; 148 without the ECI
            ("datamatrix", "0", "é" * 8, b"20 20"),   # 2 + 2 + 16 = 20; 18 without the ECI
            ("microqr", "1", "a" * 14 + "é", b"17 17"),  # one byte for é: no UTF-8, no ECI
        ]
        for kind, ecc, text, first in cases:
            with self.subTest(kind=kind, text=text):
                status, out, err = run("barcode_matrix_dump", kind, ecc, text)
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(out.split(b"\n")[0], first)
                parse_dump(self, out)

    def test_ecc_argument(self):
        def dump(kind, ecc):
            return run("barcode_matrix_dump", kind, ecc, "Nerix")

        for kind in ("code39", "code128", "datamatrix"):  # parsed, but not used
            with self.subTest(kind=kind):
                self.assertEqual(dump(kind, "4"), dump(kind, "0"))
                self.assertEqual(dump(kind, "junk"), dump(kind, "0"))
        for kind in ("qr", "microqr"):
            with self.subTest(kind=kind):
                self.assertNotEqual(dump(kind, "1"), dump(kind, "3"))  # it reaches zint
                self.assertEqual(dump(kind, "abc"), dump(kind, "0"))
                self.assertEqual(dump(kind, "3xyz"), dump(kind, "3"))
                # Beyond int the value saturates; 2^32 + 3 must not wrap round to level 3.
                self.assertEqual(dump(kind, "4294967299"), dump(kind, "99"))
                self.assertNotEqual(dump(kind, "4294967299"), dump(kind, "3"))

    def test_empty_text(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.assertIn(check_outcome(self, [kind, "1", ""]), ("matrix", "error line"))

    def test_text_too_long_for_the_kind(self):
        for kind, length in [("code39", 100), ("code128", 200), ("datamatrix", 4000),
                             ("qr", 8000), ("microqr", 40)]:
            with self.subTest(kind=kind):
                self.assertEqual(check_outcome(self, [kind, "1", "A" * length]), "error line")

    def test_any_argument_vector_ends_in_a_specified_outcome(self):
        rng = random.Random(20240613)
        kinds = [k.encode() for k in KINDS] + [b"QR", b"", b"qr\xff", b"code", b"x" * 5000]
        eccs = [b"", b"0", b"1", b"4", b"-1", b"5", b"99", b"+3", b" 2", b"0x10", b"1e3",
                b"-", b"99999999999999999999999", b"-9223372036854775809", b"\xff\xfe"]
        invalid_utf8 = [b"\x80", b"\xbf\xbf", b"\xc0\xaf", b"\xc3", b"\xe2\x82", b"\xed\xa0\x80",
                        b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80", b"\xfe", b"\xff" * 3]
        lengths = [1, 2, 7, 30, 100, 1000, 5000, 131071]  # 131071: longest single argument

        def text():
            choice = rng.randrange(5)
            n = rng.choice(lengths)
            if choice == 0:
                return (bytes(rng.randrange(1, 256) for _ in range(min(n, 3000))) * (n // 3000 + 1))[:n]
            if choice == 1:
                return b"".join(rng.choice(invalid_utf8) + b"a" for _ in range(min(n, 200)))
            if choice == 2:
                return (b"0123456789" * (n // 10 + 1))[:n]
            if choice == 3:
                return "é€𝄞".encode() * max(1, n // 9)
            return b""

        outcomes = set()
        for _ in range(400):
            args = [rng.choice(kinds), rng.choice(eccs), text()][:rng.choice([0, 1, 2, 3, 3, 3, 3])]
            with self.subTest(args=[arg[:40] for arg in args]):
                outcomes.add(check_outcome(self, args))
        self.assertEqual(outcomes, {"argument error", "error line", "matrix"})


if __name__ == "__main__":
    main()
