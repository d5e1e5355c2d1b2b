#!/usr/bin/env python3
"""Writes the string-file fixtures with their exact bytes.

encodings/: one product folder ("DQP") with a file in each encoding the
reader knows, each giving its language's names (ids 921032 and 921033).
grammar/: files that show how the reader treats the format's corners.
Run from this folder; the files are checked in.
"""
import codecs
import os


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def crlf(text):
    return text.replace("\n", "\r\n")


def ansi(text):
    return crlf(text).encode("cp1252")


# ---- one file per encoding --------------------------------------------------
write("encodings/DQPenUS.lng", crlf(
    "// English texts of the product\n"
    "StringTable enUS WinAnsiEncoding\n"
    "String 921032, \"English\"\n"
    "String 921033, \"English\"\n"
    "String 100, \"Caf\u00e9\"\n"
    "EndStringTable\n").encode("cp1252"))

write("encodings/DQPdeDE.lng", codecs.BOM_UTF16_LE + crlf(
    "StringTable deDE UnicodeEncoding\n"
    "String 921032, \"Deutsch\"\n"
    "String 921033, \"\u30c9\u30a4\u30c4\u8a9e\"\n"
    "String 100, \"Gr\u00f6\u00dfe \u20ac\"\n"
    "EndStringTable\n").encode("utf-16-le"))

write("encodings/DQPfrFR.lng", codecs.BOM_UTF8 + crlf(
    "StringTable French UTF8Encoding\n"
    "String 921032, \"Fran\u00e7ais\"\n"
    "String 100, \"\u00c9l\u00e8ve \u0153uvre\"\n"
    "EndStringTable\n").encode("utf-8"))

write("encodings/DQPesES.lng", crlf(
    "StringTable esES MacRomanEncoding\n"
    "String 921032, \"Espa\u00f1ol\"\n"
    "String 100, \"A\u00f1o \u2020\"\n"
    "EndStringTable\n").encode("mac_roman"))

# The file begins in the platform's 8-bit encoding; the header switches to
# Shift-JIS from the next character on.
write("encodings/DQPjaJP.lng", crlf(
    "StringTable jaJP ShiftJISEncoding\n"
    "String 921032, \"Japanese\"\n"
    "String 921033, \"\u65e5\u672c\u8a9e\"\n"
    "String 100, \"\u30c6\u30b9\u30c8\u65e5\u672c\"\n"
    "EndStringTable\n").encode("shift_jis"))

# Not a string file of the product: wrong prefix case, wrong extension.
write("encodings/dqXenUS.lng", b"StringTable enUS WinAnsiEncoding\r\nString 100, \"wrong\"\r\nEndStringTable\r\n")
write("encodings/DQPenUS.txt", b"StringTable enUS WinAnsiEncoding\r\nString 100, \"wrong\"\r\nEndStringTable\r\n")

# ---- the grammar's corners --------------------------------------------------
write("grammar/tables.lng", ansi(
    "Any words before the first table are ignored.\n"
    "StringTable English WinAnsiEncoding   the rest of the header line is ignored\n"
    "String 100, \"first\"\n"
    "String Next, \"second\"\n"
    "String Next \"no comma\"\n"
    "String 7x, \"digits first\"\n"
    "String -3, \"signed\"\n"
    "EndStringTable\n"
    "words between tables, String 5, \"ignored\"\n"
    "StringTable German WinAnsiEncoding\n"
    "String 1, \"eins\"\n"
    "EndStringTable\n"
    "// StringTable \"Neutral\" WinAnsiEncoding\n"
    "String 1, \"neutral one\"\n"
    "StringTable Spanish WinAnsiEncoding\n"
    "String 1, \"uno\"\n"
    "StringTable frFR WinAnsiEncoding\n"
    "String 1, \"un\"\n"
    "EndStringTable\n"))

write("grammar/entries.lng", ansi(
    "StringTable enUS WinAnsiEncoding\n"
    "String 1, \"Joined \"    // first piece\n"
    "          \"over three \" // second piece\n"
    "\t\"lines\"               // third piece\n"
    "String 2, \"Tab\\there, quote \\\", apostrophe \\', backslash \\\\, line\\nend\"\n"
    "String 3,\n"
    "String 4, \"after an empty entry\"\n"
    "String 5,\n"
    "\"a piece on the next line ends the table\"\n"
    "String 6, \"never read\"\n"
    "EndStringTable\n"))

write("grammar/conditionals.lng", ansi(
    "StringTable enUS WinAnsiEncoding\n"
    "#ifdef WIN  the rest of the line is ignored\n"
    "String 1, \"windows\"\n"
    "#endif\n"
    "#ifdef OV_OS_MACOSX\n"
    "String 2, \"mac\"\n"
    "#ifndef WIN\n"
    "String 3, \"nested\"\n"
    "#endif\n"
    "String 4, \"still mac\"\n"
    "#endif\n"
    "#ifndef WIN\n"
    "String 5, \"not windows\"\n"
    "#endif\n"
    "#ifndef OV_OS_LINUX\n"
    "String 6, \"not linux\"\n"
    "#endif\n"
    "#endif a stray end is ignored\n"
    "/* a block comment\n"
    "String 7, \"commented out\"\n"
    "   ends here */\n"
    "/*single*/\n"
    "String 8, \"inside the single-token comment\"\n"
    "end*/String 9, \"read again after the comment\"\n"
    "#pragma ends the table\n"
    "String 10, \"never read\"\n"
    "EndStringTable\n"))

# A UTF-16 file whose header names an 8-bit encoding: from the header on it is
# read byte by byte, so its entries are lost.
write("grammar/utf16-ansi-header.lng", codecs.BOM_UTF16_LE + crlf(
    "StringTable deDE WinAnsiEncoding\n"
    "String 1, \"eins\"\n"
    "EndStringTable\n").encode("utf-16-le"))

# A conditional without its end skips the rest of the file.
write("grammar/open-conditional.lng", ansi(
    "StringTable enUS WinAnsiEncoding\n"
    "String 1, \"before\"\n"
    "#ifdef NOT_DEFINED\n"
    "String 2, \"skipped\"\n"
    "StringTable deDE WinAnsiEncoding\n"
    "String 3, \"skipped too\"\n"))
