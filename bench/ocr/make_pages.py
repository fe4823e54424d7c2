#!/usr/bin/env python3
"""Renders the OCR bench pages with ImageMagick: grey PGM pages, each with its exact text
(NAME.pgm, NAME.txt) and a manifest pages.tsv (name, category, split, font, style, size, dpi).
Pages are made once; a stamp of this script and the prose keeps the cache until they change.
Usage: make_pages.py OUT_DIR"""
import concurrent.futures
import hashlib
import os
import subprocess
import sys
import textwrap

from prose import PARAGRAPHS

FONT_DIR = "/usr/share/fonts/"
# Faces by family. The engine is tuned on the "tune" families only; figures are reported for
# the "held-out" families, whose pages it must read without ever having been tuned on them.
# (short name, family, split, style, regular, italic, bold italic)
FACES = [
    ("dejavu-sans", "dejavu", "tune", "sans", "truetype/dejavu/DejaVuSans.ttf",
     "truetype/dejavu/DejaVuSans-Oblique.ttf", "truetype/dejavu/DejaVuSans-BoldOblique.ttf"),
    ("dejavu-serif", "dejavu", "tune", "serif", "truetype/dejavu/DejaVuSerif.ttf",
     "truetype/dejavu/DejaVuSerif-Italic.ttf", "truetype/dejavu/DejaVuSerif-BoldItalic.ttf"),
    ("liberation-sans", "liberation", "tune", "sans", "truetype/liberation/LiberationSans-Regular.ttf",
     "truetype/liberation/LiberationSans-Italic.ttf", "truetype/liberation/LiberationSans-BoldItalic.ttf"),
    ("liberation-serif", "liberation", "tune", "serif", "truetype/liberation/LiberationSerif-Regular.ttf",
     "truetype/liberation/LiberationSerif-Italic.ttf", "truetype/liberation/LiberationSerif-BoldItalic.ttf"),
    ("free-sans", "freefont", "tune", "sans", "truetype/freefont/FreeSans.ttf",
     "truetype/freefont/FreeSansOblique.ttf", "truetype/freefont/FreeSansBoldOblique.ttf"),
    ("free-serif", "freefont", "tune", "serif", "truetype/freefont/FreeSerif.ttf",
     "truetype/freefont/FreeSerifItalic.ttf", "truetype/freefont/FreeSerifBoldItalic.ttf"),
    ("open-sans", "open-sans", "tune", "sans", "truetype/open-sans/OpenSans-Regular.ttf",
     "truetype/open-sans/OpenSans-Italic.ttf", "truetype/open-sans/OpenSans-BoldItalic.ttf"),
    ("caladea", "caladea", "tune", "serif", "truetype/crosextra/Caladea-Regular.ttf",
     "truetype/crosextra/Caladea-Italic.ttf", "truetype/crosextra/Caladea-BoldItalic.ttf"),
    ("c059", "c059", "tune", "serif", "opentype/urw-base35/C059-Roman.otf",
     "opentype/urw-base35/C059-Italic.otf", "opentype/urw-base35/C059-BdIta.otf"),
    ("nimbus-roman", "nimbus-roman", "held-out", "serif", "opentype/urw-base35/NimbusRoman-Regular.otf",
     "opentype/urw-base35/NimbusRoman-Italic.otf", "opentype/urw-base35/NimbusRoman-BoldItalic.otf"),
    ("nimbus-sans", "nimbus-sans", "held-out", "sans", "opentype/urw-base35/NimbusSans-Regular.otf",
     "opentype/urw-base35/NimbusSans-Italic.otf", "opentype/urw-base35/NimbusSans-BoldItalic.otf"),
    ("bookman", "bookman", "held-out", "serif", "opentype/urw-base35/URWBookman-Light.otf",
     "opentype/urw-base35/URWBookman-LightItalic.otf", "opentype/urw-base35/URWBookman-DemiItalic.otf"),
    ("p052", "p052", "held-out", "serif", "opentype/urw-base35/P052-Roman.otf",
     "opentype/urw-base35/P052-Italic.otf", "opentype/urw-base35/P052-BoldItalic.otf"),
    ("lato", "lato", "held-out", "sans", "truetype/lato/Lato-Regular.ttf",
     "truetype/lato/Lato-Italic.ttf", "truetype/lato/Lato-BoldItalic.ttf"),
    ("carlito", "carlito", "held-out", "sans", "truetype/crosextra/Carlito-Regular.ttf",
     "truetype/crosextra/Carlito-Italic.ttf", "truetype/crosextra/Carlito-BoldItalic.ttf"),
]
MONO = [  # (short name, split, file)
    ("dejavu-mono", "tune", "truetype/dejavu/DejaVuSansMono.ttf"),
    ("liberation-mono", "tune", "truetype/liberation/LiberationMono-Regular.ttf"),
    ("nimbus-mono", "held-out", "opentype/urw-base35/NimbusMonoPS-Regular.otf"),
]
TILTS = ("1.25", "-2.5", "4", "-5", "-1.25", "2.5", "-4", "5")
BLURS = ("1.2", "1.4", "1.6")


def wrap(text, size, style, width_inches):
    # Average advance is about half an em (0.6 em for mono); lines stay inside the width.
    em_share = 0.6 if style == "mono" else 0.5
    chars = max(20, int(width_inches * 72 / (size * em_share)))
    return "\n".join(textwrap.wrap(text, chars))


def page_text(index, count=2):
    return [PARAGRAPHS[(index + k) % len(PARAGRAPHS)] for k in range(count)]


def label_arg(text):
    # label: expands percent escapes; nothing else in our prose is special to it.
    return "label:" + text.replace("%", "%%")


def plan():
    """Every page: (name, category, split, font, style, size, dpi, paragraphs, kind, options)."""
    pages = []
    n = 0

    def add(category, short, split, file, style, size, dpi, kind="plain", options=(), paragraphs=2):
        nonlocal n
        pages.append((f"{category}-{short}-{size}", category, split, file, style, size, dpi,
                      page_text(n, paragraphs), kind, list(options)))
        n += 1

    for i, (short, _, split, style, regular, italic, bold_italic) in enumerate(FACES):
        for size in (10, 14) if i % 2 else (12, 16):
            add("clean", short, split, regular, style, size, 300)
        add("dpi150", short, split, regular, style, (11, 12, 14)[i % 3], 150)
        add("small", short, split, regular, style, (9, 10)[i % 2], 150)  # x-height about 9 to 11 px
        add("italic", short, split, italic, style, (11, 12, 14)[i % 3], 300)
        add("italic", short + "-bold", split, bold_italic, style, (12, 14)[i % 2], 300)
        for k in range(2):
            angle = TILTS[(2 * i + k) % len(TILTS)]
            add("tilt", f"{short}-{k}", split, regular, style, 12, 300, "plain", ["-rotate", angle])
        add("blur", short, split, regular, style, (12, 14)[i % 2], 300, "plain",
            ["-blur", "0x" + BLURS[i % len(BLURS)]])
        add("noise", short, split, regular, style, 12, 300, "plain",
            ["-seed", str(10 + i), "-attenuate", "1.5", "+noise", "Gaussian"])
        add("grey" if i % 2 else "inverse", short, split, regular, style, 12, 300, "grey" if i % 2 else "inverse")
        add("twocol", short, split, regular, style, (11, 12)[i % 2], 300, "twocol", paragraphs=4)
    for i, (short, split, file) in enumerate(MONO):
        add("mono", short, split, file, "mono", 12, 300)
    return pages


def render(out_dir, page):
    name, category, split, file, style, size, dpi, paragraphs, kind, options = page
    font = FONT_DIR + file
    fg, bg = ("gray35", "gray85") if kind == "grey" else ("white", "black") if kind == "inverse" else ("black", "white")
    pad = str(dpi // 4)
    cmd = ["convert", "-density", str(dpi), "-background", bg, "-fill", fg, "-font", font, "-pointsize", str(size)]
    if kind == "twocol":
        left = "\n\n".join(wrap(p, size, style, 3.0) for p in paragraphs[:2])
        right = "\n\n".join(wrap(p, size, style, 3.0) for p in paragraphs[2:])
        truth = left + "\n\n" + right
        cmd += ["(", label_arg(left), ")", "(", "-size", f"{dpi // 3}x10", "xc:" + bg, "+size", ")", "(", label_arg(right), ")",
                "-gravity", "north", "+append"]
    else:
        truth = "\n\n".join(wrap(p, size, style, 6.0) for p in paragraphs)
        cmd += [label_arg(truth)]
    cmd += ["-bordercolor", bg, "-border", pad] + options + ["-colorspace", "Gray", "-depth", "8",
                                                              os.path.join(out_dir, name + ".pgm")]
    subprocess.run(cmd, check=True)
    with open(os.path.join(out_dir, name + ".txt"), "w", encoding="utf-8") as f:
        f.write(truth + "\n")
    return name


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    digest = hashlib.sha256()
    for part in ("make_pages.py", "prose.py"):
        with open(os.path.join(here, part), "rb") as f:
            digest.update(f.read())
    stamp = os.path.join(out_dir, "stamp")
    manifest = os.path.join(out_dir, "pages.tsv")
    if os.path.exists(manifest) and os.path.exists(stamp) and open(stamp).read() == digest.hexdigest():
        return
    pages = plan()
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        list(pool.map(lambda p: render(out_dir, p), pages))
    with open(manifest, "w") as f:
        for name, category, split, file, style, size, dpi, *_ in pages:
            f.write(f"{name}\t{category}\t{split}\t{os.path.basename(file)}\t{style}\t{size}\t{dpi}\n")
    with open(stamp, "w") as f:
        f.write(digest.hexdigest())
    print(f"rendered {len(pages)} pages into {out_dir}", file=sys.stderr)


if __name__ == "__main__":
    main()
