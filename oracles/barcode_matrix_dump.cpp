// Encodes one text with zint and prints the module matrix as rows of 0 and 1, then the
// symbol height and every row height, so another encoder can be compared with it
// module by module.
//
//   barcode_matrix_dump <kind> <ecc> <text>
//
// Everything about barcodes comes from zint; this program only maps its arguments onto
// zint's symbol settings and prints zint's answer. Library errors are reported on
// standard output ("ERROR ...", status 0) in place of a matrix; only argument errors
// give status 2, and a symbol that cannot be allocated status 3.
#include <zint.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: barcode_matrix_dump <kind> <ecc> <text>\n");
        return 2;
    }

    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol)
        return 3;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;

    // Any text reads as a number: no digits give 0, trailing characters are ignored.
    // Values beyond int are held at its limits rather than wrapped, so a huge number
    // cannot turn into a small valid error-correction level.
    const long eccValue = strtol(argv[2], nullptr, 10);
    const int ecc = eccValue > INT_MAX ? INT_MAX : eccValue < INT_MIN ? INT_MIN : static_cast<int>(eccValue);

    const char* kind = argv[1];
    if (strcmp(kind, "code39") == 0) {
        symbol->symbology = BARCODE_CODE39;
    } else if (strcmp(kind, "code128") == 0) {
        symbol->symbology = BARCODE_CODE128;
    } else if (strcmp(kind, "datamatrix") == 0) {
        symbol->symbology = BARCODE_DATAMATRIX;
    } else if (strcmp(kind, "qr") == 0) {
        symbol->symbology = BARCODE_QRCODE;
        symbol->option_1 = ecc;
    } else if (strcmp(kind, "microqr") == 0) {
        symbol->symbology = BARCODE_MICROQR;
        symbol->option_1 = ecc;
    } else {
        fprintf(stderr, "unknown kind %s\n", kind);
        return 2;
    }

    // Text beyond plain ASCII is declared as UTF-8 (ECI 26) where the symbology carries
    // an ECI; Micro QR, Code 39 and Code 128 never get one.
    const unsigned char* text = reinterpret_cast<const unsigned char*>(argv[3]);
    const size_t length = strlen(argv[3]);  // a single argument is far below INT_MAX
    if (length > 0) {
        bool beyondAscii = false;
        for (size_t i = 0; i < length; ++i) {
            if (text[i] >= 128)
                beyondAscii = true;
        }
        if (beyondAscii && (symbol->symbology == BARCODE_QRCODE || symbol->symbology == BARCODE_DATAMATRIX))
            symbol->eci = 26;
    }

    // Results 1 to 4 are warnings: the symbol is still made.
    if (ZBarcode_Encode(symbol, text, static_cast<int>(length)) > 4) {
        printf("ERROR %s\n", symbol->errtxt);
        return 0;
    }

    printf("%d %d\n", symbol->rows, symbol->width);
    for (int r = 0; r < symbol->rows; ++r) {
        // Module c of a row is bit c mod 8 (least significant first) of byte c / 8.
        for (int c = 0; c < symbol->width; ++c)
            putc((symbol->encoded_data[r][c / 8] >> (c % 8)) & 1 ? '1' : '0', stdout);
        putc('\n', stdout);
    }
    printf("height %g\n", static_cast<double>(symbol->height));
    printf("heights");
    for (int r = 0; r < symbol->rows; ++r)
        printf(" %g", static_cast<double>(symbol->row_height[r]));
    printf("\n");

    ZBarcode_Delete(symbol);
    return 0;
}
