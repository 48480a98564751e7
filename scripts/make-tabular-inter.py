#!/usr/bin/env python3
"""Makes "Inter Tabular": a cut of the shipped Inter whose default digits are
its tabular ones, for the type scale's monospaced-digit styles (Qt cannot turn
on the "tnum" feature).

For each source cut, the code points 0-9 are mapped to the glyphs that the
cut's own "tnum" feature substitutes for them, and the family is renamed;
outlines, metrics and the other tables stay as they are. The copyright and the
licence entries of the name table are kept: the result stays under the SIL Open
Font License with Inter's copyright (OFL-Inter.txt beside the fonts).

Run by hand when the shipped Inter changes, and commit its output; the build
never runs it. Needs fontTools (Debian: python3-fonttools):

    python3 scripts/make-tabular-inter.py
"""

import argparse
import pathlib
import sys

from fontTools.ttLib import TTFont

FONTS = pathlib.Path(__file__).resolve().parent.parent / "src/Vemra/Views/Look/Resources/Fonts/Inter-Variable"
# Source cut -> output file. The monospaced-digit styles are semibold.
CUTS = {"Inter_600SemiBold.ttf": "InterTabular_600SemiBold.ttf"}

FAMILY = "Inter Tabular"
POSTSCRIPT_FAMILY = "InterTabular"
DIGITS = [ord(str(d)) for d in range(10)]


def tabular_glyphs(font):
    """The "tnum" substitutions of the font's GSUB, glyph name -> glyph name."""
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for subtable in lookup.SubTable:
                if lookup.LookupType == 7:      # extension: the real subtable inside
                    subtable = subtable.ExtSubTable
                mapping.update(getattr(subtable, "mapping", None) or {})
    return mapping


def retarget_digits(font):
    substitutes = tabular_glyphs(font)
    changed = 0
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code in DIGITS:
            glyph = table.cmap.get(code)
            if glyph in substitutes:
                table.cmap[code] = substitutes[glyph]
                changed += 1
    if not changed:
        raise SystemExit("no tabular digits in the font's tnum feature")
    advances = {font["hmtx"][font.getBestCmap()[code]][0] for code in DIGITS}
    if len(advances) != 1:
        raise SystemExit(f"the digits still differ in width: {sorted(advances)}")


def rename(font):
    names = font["name"]
    for record in names.names:
        text = record.toUnicode()
        if record.nameID in (1, 4, 16, 21):      # family, full name, typographic family, WWS family
            record.string = text.replace("Inter", FAMILY, 1)
        elif record.nameID in (3, 6):            # unique id, PostScript name
            record.string = text.replace("Inter", POSTSCRIPT_FAMILY, 1)
        elif record.nameID == 25:                # variations PostScript name prefix
            record.string = POSTSCRIPT_FAMILY
    description = ("Inter with its tabular digits as the default digits; modified from Inter "
                   "under the SIL Open Font License, Version 1.1.")
    names.setName(description, 10, 3, 1, 0x409)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", type=pathlib.Path, default=FONTS, help="folder of the Inter cuts")
    args = parser.parse_args()
    for source, target in CUTS.items():
        font = TTFont(args.fonts / source, recalcTimestamp=False)
        retarget_digits(font)
        rename(font)
        font.save(args.fonts / target)
        print(f"{args.fonts / target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
