#!/usr/bin/env python3
"""Renders the OCR bench pages with ImageMagick: grey PGM pages, each with its exact text
(NAME.pgm, NAME.txt) and a manifest pages.tsv (name, category, font, style, size, dpi).
Pages are made once; a stamp of this script and the prose keeps the cache until they change.
Usage: make_pages.py OUT_DIR"""
import concurrent.futures
import hashlib
import os
import subprocess
import sys
import textwrap

from prose import PARAGRAPHS

FONT_DIR = "/usr/share/fonts/truetype/"
FONTS = [  # (short name, file, style)
    ("dejavu-sans", "dejavu/DejaVuSans.ttf", "sans"),
    ("dejavu-serif", "dejavu/DejaVuSerif.ttf", "serif"),
    ("dejavu-mono", "dejavu/DejaVuSansMono.ttf", "mono"),
    ("liberation-sans", "liberation/LiberationSans-Regular.ttf", "sans"),
    ("liberation-serif", "liberation/LiberationSerif-Regular.ttf", "serif"),
    ("liberation-mono", "liberation/LiberationMono-Regular.ttf", "mono"),
    ("free-sans", "freefont/FreeSans.ttf", "sans"),
    ("free-serif", "freefont/FreeSerif.ttf", "serif"),
]
PROPORTIONAL = [f for f in FONTS if f[2] != "mono"]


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
    """Every page: (name, category, font, style, size, dpi, paragraphs, kind, options)."""
    pages = []
    n = 0
    for short, file, style in FONTS:
        for size in (10, 12, 14, 16, 20):
            if size == 10:
                category = "clean-10pt"
            else:
                category = "clean-mono" if style == "mono" else "clean"
            pages.append((f"{category}-{short}-{size}", category, file, style, size, 300, page_text(n), "plain", []))
            n += 1
    for i, (short, file, style) in enumerate(PROPORTIONAL[:6]):
        size = (10, 12, 14)[i % 3]
        pages.append((f"dpi150-{short}-{size}", "dpi150", file, style, size, 150, page_text(n), "plain", []))
        n += 1
    degraded = [
        ("rotated", lambda i: ["-rotate", ("0.6", "-0.8", "1.0", "-0.5")[i % 4]]),
        ("blur", lambda i: ["-blur", "0x1.1"]),
        ("noise", lambda i: ["-seed", str(10 + i), "-attenuate", "1.5", "+noise", "Gaussian"]),
        ("grey", lambda i: []),
        ("inverse", lambda i: []),
    ]
    for category, options in degraded:
        for i, (short, file, style) in enumerate(FONTS if category != "inverse" else PROPORTIONAL[:4]):
            size = (12, 14)[i % 2]
            pages.append((f"{category}-{short}-{size}", category, file, style, size, 300, page_text(n), category,
                          options(i)))
            n += 1
    for i, (short, file, style) in enumerate(PROPORTIONAL[:4]):
        size = (11, 12)[i % 2]
        pages.append((f"twocol-{short}-{size}", "twocol", file, style, size, 300, page_text(n, 4), "twocol", []))
        n += 1
    return pages


def render(out_dir, page):
    name, category, file, style, size, dpi, paragraphs, kind, options = page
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
        for name, category, file, style, size, dpi, *_ in pages:
            f.write(f"{name}\t{category}\t{os.path.basename(file)}\t{style}\t{size}\t{dpi}\n")
    with open(stamp, "w") as f:
        f.write(digest.hexdigest())
    print(f"rendered {len(pages)} pages into {out_dir}", file=sys.stderr)


if __name__ == "__main__":
    main()
