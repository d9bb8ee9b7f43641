// The version facts as an ELF note in every executable that links the application, so that
// `readelf -n Camlark` shows the product name and version without running the program.
#include "resources/version.h"

// A note is its name's and description's sizes, a type, then the two strings, each padded to four
// bytes. Type 1 is this program's only kind of note.
asm(".pushsection .note.camlark.version, \"a\", @note\n"
    ".balign 4\n"
    ".long 2f - 1f\n"
    ".long 4f - 3f\n"
    ".long 1\n"
    "1: .asciz \"" CAMLARK_PRODUCT_NAME "\"\n"
    "2: .balign 4\n"
    "3: .asciz \"" CAMLARK_VERSION "\"\n"
    "4: .balign 4\n"
    ".popsection\n");
