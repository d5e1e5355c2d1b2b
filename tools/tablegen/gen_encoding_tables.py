#!/usr/bin/python3
"""Generates the published data tables of the text encodings as C++ include
files in io/tables/.

Run with Debian's interpreter so that Debian's python3-* modules are visible:

    /usr/bin/python3 tools/tablegen/gen_encoding_tables.py [--check]

With --check nothing is written; the exit status says whether the checked-in
files equal what the sources give (77, "skipped", when a source package is
missing).

Sources (Debian packages; install with
`apt-get install -y --no-install-recommends python3-fonttools python3-pdfminer
unicode-data libgs10-common`):

  python3-fonttools  /usr/lib/python3/dist-packages/fontTools/agl.py
      `_aglText`: the Adobe Glyph List, table version 2.0 (glyphlist.txt),
      one "name;XXXX[ XXXX...]" line per glyph name, sorted by byte value.
      `_AGL_ZAPF_DINGBATS`: the ITC Zapf Dingbats Glyph List (zapfdingbats.txt),
      the character of dingbat "aN" at index N (a blank: no such name).
  libgs10-common     /usr/share/ghostscript/<version>/Resource/Init/
      gs_dbt_e.ps  the built-in encoding of the Zapf Dingbats font (the order
                   of the dingbat glyphs), as a 256-entry glyph-name array;
      gs_mex_e.ps  MacExpertEncoding;
      gs_std_e.ps, gs_il1_e.ps, gs_mro_e.ps, gs_wan_e.ps, gs_pdf_e.ps
                   StandardEncoding, ISOLatin1Encoding, MacRomanEncoding,
                   WinAnsiEncoding and PDFDocEncoding: used to cross-check the
                   Latin character set table and to find the extra codes that
                   the table gives only in its footnotes.
  python3-pdfminer   /usr/lib/python3/dist-packages/pdfminer/latin_enc.py
      `ENCODING`: the Latin character set and encodings table of the PDF
      Reference (Appendix D.1): glyph name with its StandardEncoding,
      MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding codes.
  unicode-data       /usr/share/unicode/UnicodeData.txt
      character names (for the dingbats) and compatibility decompositions.
  The Python standard library's cp1252 and mac_roman codecs serve only as
  cross-checks of the byte-to-Unicode tables.

Outputs (io/tables/; row layouts in io/tables/GEncodingTableRows.h):
  GlyphList.inc          (character, glyph name) pairs: the single-character
                         entries of the glyph list in its order, then per
                         dingbat in the font's encoding order the character
                         with its Unicode name, then with its dingbat name.
  CompatChars.inc        (character, compatibility character) pairs: every
                         one-character <compat> decomposition of the Basic
                         Multilingual Plane, then U+00AD -> U+002D and
                         U+00A0 -> U+0020.
  MacRomanToUnicode.inc  256 UTF-16 units by byte (0: no character).
  WinAnsiToUnicode.inc
  PDFDocToUnicode.inc
  LatinCharset.inc       the Latin character set rows (name, Standard,
                         MacRoman, WinAnsi, PDFDoc; 0 = none) by glyph name,
                         then the rows of the table's footnotes.
  MacExpert.inc          (glyph name, code) of MacExpertEncoding by glyph name.
"""

import codecs
import glob
import importlib.util
import os
import re
import sys

try:
    import fontTools.agl
    import pdfminer.latin_enc
except ImportError:
    pass  # main() names the missing package

from tablegen_files import expect, fail, unit_table, write_or_check
import tablegen_files

UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"
GS_INIT_GLOB = "/usr/share/ghostscript/*/Resource/Init"

OUT_DIR = "io/tables"


def file_header(source, what):
    return tablegen_files.header("gen_encoding_tables.py", source, what)


def sources(*lines):
    return list(lines)


# ---------------------------------------------------------------- sources

def read_glyph_list():
    """The single-character entries of the glyph list, in the list's order."""
    pairs = []
    multi = 0
    version = None
    for line in fontTools.agl._aglText.splitlines():
        if line.startswith("# Table version:"):
            version = line.split(":", 1)[1].strip()
        if not line or line.startswith("#"):
            continue
        name, codes = line.split(";")
        units = codes.split()
        if len(units) != 1:
            multi += 1
            continue
        pairs.append((int(units[0], 16), name))
    expect(version == "2.0", "glyph list version %r, expected 2.0" % version)
    names = [name for _, name in pairs]
    expect(names == sorted(names, key=lambda n: n.encode("ascii")),
           "glyph list not in byte order")
    expect(len(set(names)) == len(names), "glyph list repeats a name")
    return pairs, multi


def read_unicode_data():
    names = {}
    compat = []
    with open(UNICODE_DATA, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            code = int(fields[0], 16)
            names[code] = fields[1]
            decomposition = fields[5].split()
            if (decomposition[:1] == ["<compat>"] and len(decomposition) == 2
                    and code <= 0xFFFF):
                target = int(decomposition[1], 16)
                expect(target <= 0xFFFF, "compat target beyond the BMP")
                compat.append((code, target))
    return names, compat


def gs_init_dir():
    dirs = sorted(glob.glob(GS_INIT_GLOB))
    expect(dirs, "no ghostscript Resource/Init folder (libgs10-common)")
    return dirs[-1]


def read_gs_encoding(file_name, known):
    """A 256-entry glyph-name array from a ghostscript encoding file.

    The files list names ("/space") and slices of encodings defined before
    ("StandardEncoding 0 32 getinterval aload pop")."""
    path = os.path.join(gs_init_dir(), file_name)
    with open(path, encoding="latin-1") as f:
        text = "\n".join(line.split("%", 1)[0] for line in f)
    match = re.search(r"/(\w+Encoding)\s", text)
    expect(match, "no encoding defined in " + file_name)
    tokens = text[match.end():].split()
    result = []
    i = 0
    while len(result) < 256:
        token = tokens[i]
        if token.startswith("/"):
            result.append(token[1:])
            i += 1
        elif (token in known and tokens[i + 3:i + 6] == ["getinterval", "aload", "pop"]):
            start, count = int(tokens[i + 1]), int(tokens[i + 2])
            result.extend(known[token][start:start + count])
            i += 6
        else:
            fail("unexpected %r in %s" % (token, file_name))
    expect(len(result) == 256, file_name + " does not give 256 codes")
    return match.group(1), result


def read_gs_encodings():
    known = {}
    for file_name in ("gs_std_e.ps", "gs_il1_e.ps", "gs_mro_e.ps", "gs_wan_e.ps",
                      "gs_pdf_e.ps", "gs_mex_e.ps", "gs_dbt_e.ps"):
        name, names = read_gs_encoding(file_name, known)
        known[name] = names
    return known


# ---------------------------------------------------------------- tables

COLUMNS = ("StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding")


def latin_charset(gs):
    """The Latin character set rows, then the footnote rows.

    pdfminer's copy adds three rows that the reference table does not have
    ("nbspace" and two more "space" rows carrying footnote codes); they are
    left out. The footnote rows are the codes that the encoding arrays give
    to a glyph of the table besides its own code in that encoding, except the
    bullets that WinAnsiEncoding puts at its undefined codes."""
    rows = []
    seen = set()
    for name, *codes in pdfminer.latin_enc.ENCODING:
        if name == "nbspace" or name in seen:
            continue
        seen.add(name)
        rows.append([name] + [code or 0 for code in codes])
    expect(len(rows) == 229, "Latin table has %d rows, expected 229" % len(rows))

    by_name = {row[0]: row for row in rows}
    for column, encoding in enumerate(COLUMNS, start=1):
        names = gs[encoding]
        for row in rows:
            code = row[column]
            if code:
                expect(names[code] == row[0], "%s %s: ghostscript has %s at %#x"
                       % (encoding, row[0], names[code], code))
    footnotes = {}
    for column, encoding in enumerate(COLUMNS, start=1):
        for code, name in enumerate(gs[encoding]):
            if name in by_name and by_name[name][column] != code and name != "bullet":
                footnotes.setdefault(name, [name, 0, 0, 0, 0])[column] = code
    footnote_rows = [footnotes[name] for name in sorted(footnotes)]
    expect(footnote_rows == [["hyphen", 0, 0, 0xAD, 0], ["space", 0, 0xCA, 0xA0, 0]],
           "unexpected footnote rows %r" % footnote_rows)
    return rows + footnote_rows


def agl_unicode(agl, name):
    expect(name in agl, "glyph %s is not in the glyph list" % name)
    return agl[name]


def direct_tables(latin, agl):
    """Byte to UTF-16 unit for MacRoman, WinAnsi and PDFDoc."""
    tables = {}
    for column, encoding in ((2, "MacRoman"), (3, "WinAnsi"), (4, "PDFDoc")):
        table = [0] * 256
        for row in latin:
            code = row[column]
            if code:
                expect(table[code] == 0, "%s code %#x given twice" % (encoding, code))
                table[code] = agl_unicode(agl, row[0])
        tables[encoding] = table

    # MacRoman: the control codes and 0x7F are themselves; 0x00 has none.
    mac = tables["MacRoman"]
    for b in list(range(0x01, 0x20)) + [0x7F]:
        mac[b] = b
    expect(all(mac[b] == b for b in range(0x20, 0x7F)), "MacRoman 0x20-0x7E not ASCII")
    expect([b for b in range(0x80, 0x100) if not mac[b]] ==
           [0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5,
            0xC6, 0xD7, 0xF0], "MacRoman codes without a character differ")
    for b in range(0x80, 0x100):
        if mac[b] and b not in (0xCA, 0xDB):
            expect(ord(bytes([b]).decode("mac_roman")) == mac[b], "MacRoman %#x" % b)
    expect(mac[0xCA] == 0x20 and mac[0xDB] == 0xA4, "MacRoman 0xCA/0xDB")

    # WinAnsi: tab, line feed and carriage return are themselves; 0x7F and
    # the codes the table leaves undefined from there on are bullets.
    win = tables["WinAnsi"]
    for b in (0x09, 0x0A, 0x0D):
        win[b] = b
    undefined = [b for b in range(0x7F, 0x100) if not win[b]]
    expect(undefined == [0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D],
           "WinAnsi undefined codes %r" % undefined)
    for b in undefined:
        win[b] = agl_unicode(agl, "bullet")
    expect(all(win[b] == b for b in range(0x20, 0x7F)), "WinAnsi 0x20-0x7E not ASCII")
    for b in range(0x80, 0x100):
        if b not in undefined and b not in (0xA0, 0xAD):
            expect(ord(codecs.decode(bytes([b]), "cp1252")) == win[b], "WinAnsi %#x" % b)
    expect(win[0xA0] == 0x20 and win[0xAD] == 0x2D, "WinAnsi 0xA0/0xAD")

    # PDFDoc: tab, line feed and carriage return are themselves. The bytes
    # named "fraction" (0x87) and "minus" (0x8A) are read as U+00F7 and
    # U+002D, where the glyph list gives U+2044 and U+2212 for those names.
    pdf = tables["PDFDoc"]
    for b in (0x09, 0x0A, 0x0D):
        pdf[b] = b
    expect(pdf[0x87] == 0x2044 and pdf[0x8A] == 0x2212, "PDFDoc 0x87/0x8A")
    pdf[0x87] = 0x00F7
    pdf[0x8A] = 0x002D
    expect(pdf[0x18:0x20] == [0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA,
                              0x02DC], "PDFDoc 0x18-0x1F")
    expect(all(pdf[b] == b for b in range(0x20, 0x7F)), "PDFDoc 0x20-0x7E not ASCII")
    expect(all(pdf[b] == b for b in range(0xA1, 0x100) if b != 0xAD),
           "PDFDoc 0xA1-0xFF not Latin-1")
    expect([b for b in range(0x100) if not pdf[b]] ==
           list(range(0x00, 0x09)) + [0x0B, 0x0C] + list(range(0x0E, 0x18)) +
           [0x7F, 0x9F, 0xAD], "PDFDoc codes without a character differ")
    expect(pdf[0xA0] == 0x20AC, "PDFDoc 0xA0")
    return tables


def glyph_list(agl_pairs, gs, names):
    dingbats = fontTools.agl._AGL_ZAPF_DINGBATS
    pairs = list(agl_pairs)
    count = 0
    for name in gs["DingbatsEncoding"]:
        if name in (".notdef", "space"):
            continue
        number = int(name[1:])
        character = ord(dingbats[number])
        expect(dingbats[number] != " ", "dingbat %s has no character" % name)
        expect(character in names, "dingbat %s: U+%04X has no name" % (name, character))
        pairs.append((character, names[character]))
        pairs.append((character, name))
        count += 1
    expect(count == 187, "%d dingbats, expected 187" % count)
    return pairs


def mac_expert(gs):
    rows = [(name, code) for code, name in enumerate(gs["MacExpertEncoding"])
            if name != ".notdef"]
    rows.sort(key=lambda row: row[0].encode("ascii"))
    expect(len(rows) == 165, "MacExpert has %d glyphs, expected 165" % len(rows))
    return rows


# ---------------------------------------------------------------- output

def c_string(text):
    expect(all(32 <= ord(ch) < 127 and ch not in '"\\' for ch in text), "odd name " + text)
    return '"%s"' % text


def outputs():
    agl_pairs, _ = read_glyph_list()
    expect(len(agl_pairs) == 4200, "%d single-character glyphs, expected 4200"
           % len(agl_pairs))
    agl = {name: character for character, name in agl_pairs}
    names, compat = read_unicode_data()
    gs = read_gs_encodings()
    latin = latin_charset(gs)
    tables = direct_tables(latin, agl)
    glyphs = glyph_list(agl_pairs, gs, names)
    expect(len(compat) == 363, "%d compat pairs, expected 363" % len(compat))
    compat = compat + [(0x00AD, 0x002D), (0x00A0, 0x0020)]

    agl_file = "python3-fonttools fontTools/agl.py: "
    files = {}
    files["GlyphList.inc"] = (
        file_header(source=sources(
            agl_file + "Adobe Glyph List 2.0, ITC Zapf Dingbats Glyph List",
            "libgs10-common gs_dbt_e.ps: the order of the dingbats",
            "unicode-data UnicodeData.txt: the character names of the dingbats"),
            what="GGlyphListRow {character, glyph name}: %d rows." % len(glyphs)),
        ["{0x%04X, %s}," % (c, c_string(n)) for c, n in glyphs])
    files["CompatChars.inc"] = (
        file_header(source=sources(
            "unicode-data UnicodeData.txt: one-character <compat> decompositions"),
            what="GCompatCharRow {character, compatibility character}: %d rows."
            % len(compat)),
        ["{0x%04X, 0x%04X}," % pair for pair in compat])
    for encoding in ("MacRoman", "WinAnsi", "PDFDoc"):
        files[encoding + "ToUnicode.inc"] = (
            file_header(source=sources(
                "python3-pdfminer pdfminer/latin_enc.py: the Latin character set",
                agl_file + "Adobe Glyph List 2.0 (glyph name to character)"),
                what="256 UTF-16 units by %s byte; 0: the byte has no character."
                % encoding),
            unit_table(tables[encoding]))
    files["LatinCharset.inc"] = (
        file_header(source=sources(
            "python3-pdfminer pdfminer/latin_enc.py: the Latin character set",
            "libgs10-common gs_*_e.ps: the codes of the footnote rows"),
            what="GLatinCharsetRow {glyph name, Standard, MacRoman, WinAnsi, PDFDoc}: "
            "%d rows (0: no code)." % len(latin)),
        ["{%s, 0x%02X, 0x%02X, 0x%02X, 0x%02X}," % (c_string(r[0]), *r[1:]) for r in latin])
    expert = mac_expert(gs)
    files["MacExpert.inc"] = (
        file_header(source=sources("libgs10-common gs_mex_e.ps: MacExpertEncoding"),
                      what="GMacExpertRow {glyph name, code}: %d rows." % len(expert)),
        ["{%s, 0x%02X}," % (c_string(n), c) for n, c in expert])
    return {OUT_DIR + "/" + name: header + "\n".join(lines) + "\n"
            for name, (header, lines) in files.items()}


# The status that tells CTest the check was skipped.
SKIPPED = 77


def missing_packages():
    """The Debian packages of the sources that this machine lacks."""
    present = {
        "python3-fonttools": importlib.util.find_spec("fontTools") is not None,
        "python3-pdfminer": importlib.util.find_spec("pdfminer") is not None,
        "unicode-data": os.path.exists(UNICODE_DATA),
        "libgs10-common": bool(glob.glob(GS_INIT_GLOB)),
    }
    return [name for name, here in present.items() if not here]


def main(argv):
    missing = missing_packages()
    if missing:
        print("cannot read the sources without the Debian packages: " + " ".join(missing))
        return SKIPPED if "--check" in argv[1:] else 1
    return write_or_check(outputs(), argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
