#!/usr/bin/env python3
"""Decode rates of ravlo-ocr against zbarimg (linear symbologies) and dmtxread (Data Matrix)
on the pages of make_pages.py, per symbology and condition, side by side.

Usage: score.py BUILD_DIR PAGES_DIR [--misses]
"""
import collections
import html
import os
import re
import subprocess
import sys

ELEMENT = re.compile(r'<barcode type="([^"]*)"([^>]*)/>')
ATTR = re.compile(r'(\w+)="([^"]*)"')


def run(cmd, timeout=60):
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        return r.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return ""


def norm(symbology, text):
    """The comparable form of a payload: case, start/stop and leading zeros do not count."""
    t = text.upper()
    if symbology == "code39":
        t = t.strip("*")
    if symbology in ("ean13", "ean8") or symbology.startswith("upca") or symbology == "i25":
        t = t.lstrip("0")
    return t


def split_addon(symbology, want):
    """UPC payloads carry their add-on after a space; other payloads may hold spaces."""
    if symbology.startswith("upca"):
        main, _, addon = want.partition(" ")
        return main, addon
    return want, ""


def ravlo_found(ocr, page, symbology, want):
    out = run([ocr, "-f", "UTF8", page])
    elements = [(m.group(1), dict(ATTR.findall(m.group(2)))) for m in ELEMENT.finditer(out)]
    if symbology == "datamatrix":
        for kind, a in elements:
            if kind == "datamatrix ecc200":
                # ASCII codewords and digit pairs render as the text itself; the pad ends the data.
                raw = html.unescape(a.get("rawcode", ""))
                if raw.split("\x81")[0].startswith(want) or raw.startswith(want):
                    return True
        return False
    main, addon = split_addon(symbology, want)
    codes = [(kind, html.unescape(a.get("code", ""))) for kind, a in elements]
    got_main = any(kind != "UPC_addon" and norm(symbology, c) == norm(symbology, main) for kind, c in codes)
    got_addon = not addon or any(kind == "UPC_addon" and c == addon for kind, c in codes)
    return got_main and got_addon


def zbar_found(page, symbology, want):
    out = run(["zbarimg", "-q", "--raw", "-Sean2.enable", "-Sean5.enable", page])
    lines = [l for l in out.splitlines() if l]
    main, addon = split_addon(symbology, want)
    got_main = any(norm(symbology, l) == norm(symbology, main) for l in lines)
    got_addon = not addon or any(l == addon for l in lines)
    return got_main and got_addon


def dmtx_found(page, want, work):
    png = os.path.join(work, "dmtx.png")
    subprocess.run(["convert", page, png], stderr=subprocess.DEVNULL)
    return run(["dmtxread", "-N1", "-m", "20000", png]).startswith(want)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 2:
        sys.exit(__doc__)
    build, pages = args
    show_misses = "--misses" in sys.argv
    ocr = os.path.join(build, "ravlo-ocr")
    if not os.access(ocr, os.X_OK):
        sys.exit("no %s: build the ravlo-ocr target first" % ocr)
    score = collections.defaultdict(lambda: [0, 0, 0])  # ravlo hits, reference hits, pages
    misses = []
    with open(os.path.join(pages, "manifest.tsv")) as f:
        manifest = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for name, symbology, gen, module, condition, want in manifest:
        page = os.path.join(pages, name)
        r = ravlo_found(ocr, page, symbology, want)
        z = dmtx_found(page, want, pages) if symbology == "datamatrix" else zbar_found(page, symbology, want)
        s = score[(symbology, condition)]
        s[0] += r
        s[1] += z
        s[2] += 1
        if not r:
            misses.append("%s (reference %s)" % (name, "ok" if z else "missed"))
    conditions = list(dict.fromkeys(m[4] for m in manifest))
    symbologies = list(dict.fromkeys(m[1] for m in manifest))
    print("%-12s %-8s %12s %12s   reference" % ("symbology", "pages", "condition", "ravlo-ocr"))
    total = [0, 0, 0]
    for sym in symbologies:
        ref = "dmtxread" if sym == "datamatrix" else "zbarimg"
        for cond in conditions:
            r, z, n = score[(sym, cond)]
            if not n:
                continue
            total = [total[0] + r, total[1] + z, total[2] + n]
            print("%-12s %-8d %12s %8d/%-3d %4.0f%%   %s %d/%d %4.0f%%" %
                  (sym, n, cond, r, n, 100.0 * r / n, ref, z, n, 100.0 * z / n))
    print("all          %-8d %12s %8d/%-3d %4.0f%%   reference %d/%d %4.0f%%" %
          (total[2], "", total[0], total[2], 100.0 * total[0] / max(total[2], 1), total[1], total[2],
           100.0 * total[1] / max(total[2], 1)))
    if show_misses:
        print("\nmissed by ravlo-ocr:\n  " + "\n  ".join(misses))


if __name__ == "__main__":
    main()
