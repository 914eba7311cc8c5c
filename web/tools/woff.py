#!/usr/bin/python3
"""Writes a TrueType font as WOFF: woff.py <font.ttf> <font.woff>

The font's own timestamps are kept, so the same font gives the same bytes on every run.
Needs Debian's python3-fonttools (run with /usr/bin/python3).
"""
import sys

from fontTools.ttLib import TTFont

if len(sys.argv) != 3:
    sys.exit(__doc__)
font = TTFont(sys.argv[1], recalcTimestamp=False)
font.flavor = "woff"
font.save(sys.argv[2], reorderTables=True)
