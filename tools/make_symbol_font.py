#!/usr/bin/python3
"""Writes the page's symbol font: the few signs the screens show, taken from
DejaVu Sans (Debian's fonts-dejavu-core), so they render the same on a desktop
whose fonts lack them. DejaVu has no pause sign; it is drawn here, two bars
in the box of DejaVu's play triangle. The outputs are committed, so this runs
only when the set of signs changes (needs python3-fonttools and python3-brotli):

    /usr/bin/python3 tools/make_symbol_font.py

The stylesheet's unicode-range must list the same code points.
"""

from pathlib import Path

from fontTools import subset
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parent.parent
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
OUT = ROOT / "web" / "src" / "assets"

# ▶ ⏸ ▾ ▸ ✓ … — · ›
SIGNS = [0x25B6, 0x23F8, 0x25BE, 0x25B8, 0x2713, 0x2026, 0x2014, 0x00B7, 0x203A]
PLAY, PAUSE = 0x25B6, 0x23F8

FACES = [
    ("DejaVuSans.ttf", "orvale-symbols.woff2", "Regular"),
    ("DejaVuSans-Bold.ttf", "orvale-symbols-bold.woff2", "Bold"),
]
FAMILY = "Orvale Symbols"


def add_pause_sign(font: TTFont) -> None:
    """Two upright bars as tall as the play triangle, in its advance."""
    cmap = font.getBestCmap()
    glyf = font["glyf"]
    play = glyf[cmap[PLAY]]
    advance, lsb = font["hmtx"][cmap[PLAY]]
    width = play.xMax - play.xMin
    bar = round(width * 0.34)
    pen = TTGlyphPen(None)
    for left in (play.xMin, play.xMax - bar):
        pen.moveTo((left, play.yMin))
        pen.lineTo((left, play.yMax))
        pen.lineTo((left + bar, play.yMax))
        pen.lineTo((left + bar, play.yMin))
        pen.closePath()
    name = "uni23F8"
    glyph = pen.glyph()
    glyph.recalcBounds(glyf)
    font.setGlyphOrder(font.getGlyphOrder() + [name])
    glyf[name] = glyph
    font["hmtx"][name] = (advance, lsb)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[PAUSE] = name


def rename(font: TTFont, style: str) -> None:
    # The Vera licence asks that a changed font carry a name of its own.
    names = font["name"]
    keep = {0, 13, 14}  # copyright and licence
    names.names = [n for n in names.names if n.nameID in keep]
    for name_id, text in {
        1: FAMILY,
        2: style,
        3: f"{FAMILY} {style}; derived from DejaVu Sans",
        4: f"{FAMILY} {style}",
        6: f"OrvaleSymbols-{style}",
    }.items():
        names.setName(text, name_id, 3, 1, 0x409)


def build(source: str, target: str, style: str) -> None:
    font = TTFont(DEJAVU / source)
    add_pause_sign(font)
    options = subset.Options()
    options.flavor = "woff2"
    options.name_IDs = ["*"]
    options.layout_features = []
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=SIGNS)
    subsetter.subset(font)
    rename(font, style)
    missing = [hex(c) for c in SIGNS if c not in font.getBestCmap()]
    if missing:
        raise SystemExit(f"{source} lacks {missing}")
    font.flavor = "woff2"
    font.save(OUT / target)
    print(f"{target}: {(OUT / target).stat().st_size} bytes")


if __name__ == "__main__":
    for face in FACES:
        build(*face)
