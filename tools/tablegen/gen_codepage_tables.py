#!/usr/bin/python3
"""Generates the published tables of the Windows OEM and ANSI single-byte code
pages that the Windows layer reads bytes with, as a C++ include file.

Run with Debian's interpreter:

    /usr/bin/python3 tools/tablegen/gen_codepage_tables.py [--check]

With --check nothing is written; the exit status says whether the checked-in
file equals what the source gives.

Source (Debian package libpython3.N-minimal, part of every python3):
  /usr/lib/python3.N/encodings/cpNNN.py  `decoding_table`: the Windows
      byte-to-Unicode tables of the code pages (made from the vendor's
      published mapping files, code page 720 from Windows itself), 256
      characters by byte, U+FFFE where the table gives the byte no character.

Output:
  shim/win32/src/NlsPublishedCodePages.inc
      rows {code page, {256 UTF-16 units by byte}}; 0xFFFF: the published
      table gives the byte no character (the layer then keeps what its own
      converter data say).
"""

import importlib
import sys

from tablegen_files import expect, header, unit_table, write_or_check

OUTPUT = "shim/win32/src/NlsPublishedCodePages.inc"

# The OEM code pages of Windows' locales, then the ANSI single-byte ones.
CODE_PAGES = (437, 720, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864,
              865, 866, 869, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258)

NO_CHARACTER = 0xFFFF


def read_code_page(code_page):
    module = importlib.import_module("encodings.cp%d" % code_page)
    table = module.decoding_table
    expect(len(table) == 256, "cp%d: %d bytes in the table" % (code_page, len(table)))
    units = [NO_CHARACTER if ch == "\ufffe" else ord(ch) for ch in table]
    expect(all(u < 0xFFFE for u in units if u != NO_CHARACTER),
           "cp%d: a character outside the Basic Multilingual Plane" % code_page)
    expect(units[ord("A")] == ord("A"), "cp%d: not ASCII-based" % code_page)
    mapped = [u for u in units if u != NO_CHARACTER]
    expect(len(mapped) == len(set(mapped)), "cp%d: two bytes read as one character" % code_page)
    return units


def outputs():
    lines = []
    for code_page in CODE_PAGES:
        lines.append("{%d, {" % code_page)
        lines.extend(unit_table(read_code_page(code_page), "    "))
        lines.append("}},")
    text = header("gen_codepage_tables.py",
                  ["libpython3.N-minimal /usr/lib/python3.N/encodings/cpNNN.py: "
                   "decoding_table"],
                  "PublishedCodePage {code page, 256 UTF-16 units by byte; 0xFFFF: no "
                  "character}: %d rows." % len(CODE_PAGES))
    return {OUTPUT: text + "\n".join(lines) + "\n"}


def main(argv):
    return write_or_check(outputs(), argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
