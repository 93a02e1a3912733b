#!/usr/bin/env python3
"""Prints the rows of src/text/shown_text.cc's glyph table from Python's Unicode database:
the characters beyond U+007F that a terminal draws in no column (nonspacing and enclosing
marks), in two (East Asian wide and fullwidth), or that are never drawn (controls,
format characters, line and paragraph separators). Every other one takes one column."""
import unicodedata


def kind(cp):
    c = chr(cp)
    cat = unicodedata.category(c)
    if cat in ("Cc", "Cf", "Zl", "Zp", "Cs"):
        return "hidden"
    if cat in ("Mn", "Me"):
        return "combining"
    if cat in ("Cn", "Co"):
        return None
    if unicodedata.east_asian_width(c) in ("W", "F"):
        return "wide"
    return None


rows = []
for cp in range(0x80, 0x110000):
    k = kind(cp)
    if k is None:
        continue
    if rows and rows[-1][2] == k and rows[-1][1] == cp - 1:
        rows[-1][1] = cp
    else:
        rows.append([cp, cp, k])
print("// Unicode %s" % unicodedata.unidata_version)
for first, last, k in rows:
    print("    {0x%04X, 0x%04X, Glyph::%s}," % (first, last, k))
