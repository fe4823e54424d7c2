#!/usr/bin/python3
"""Trains the OCR engine's glyph classifier and writes it as Ocr/recognize/glyph_classifier_model.inc.

Glyphs of printable ASCII and touching letter pairs are rendered from free fonts of Debian packages at many sizes,
slants, blurs, noise levels and thresholds, cut to their ink box and described exactly as
Ocr/recognize/glyph_classifier.cpp describes a box of the page (glyph_features there must stay the
same computation as features() here). A small network (one hidden layer) learns them.

The families the OCR bench reports on (Nimbus Roman, Nimbus Sans, URW Bookman, P052, Lato,
Carlito) and the faces drawn from them (FreeFont, TeX Gyre, Nimbus Sans Narrow, Nimbus Mono)
are never used, so that the bench's held-out figures stay honest.

Needs python3-numpy and python3-pil. Deterministic: a fixed seed gives the same file.
Usage: tools/train-glyph-classifier.py [--samples N] [--epochs N] [--pairs] [--out PATH]"""
import argparse
import glob
import os
import re
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

GRID = 16          # the glyph is scaled into GRID x GRID cells, keeping its aspect
SUB = 4            # sample points per cell side
EXTRA = 6          # features beyond the grid (see features())
HIDDEN = 96
GLYPHS = [chr(c) for c in range(33, 127)]
# Letter pairs that touch often (italics, tight book faces): the network learns them as
# classes of their own, so that a box holding one is read as two letters.
PAIRS = ("th he in er an re on at en nd ti es or te of ed is it al ar st to nt ng se ha as ou "
         "io le ve co me de hi ri ro ic ne ea ra ce li ch ll be ma si om ur fi fl ff rn rt ry ty "
         "tt ft rm rr ai ni wi ly").split()
CLASSES = list(GLYPHS)  # main() adds the pairs when asked

FONT_GLOBS = [
    "/usr/share/fonts/truetype/dejavu/DejaVu*.ttf",
    "/usr/share/fonts/truetype/liberation/Liberation*.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-*.ttf",
    "/usr/share/fonts/truetype/crosextra/Caladea-*.ttf",
    "/usr/share/fonts/opentype/urw-base35/C059-*.otf",
    "/usr/share/fonts/opentype/urw-base35/URWGothic-*.otf",
    "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R*.otf",
    "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R*.otf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-*.otf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-*.ttf",
    "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-*.otf",
    "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-*.ttf",
    "/usr/share/fonts/truetype/charis/CharisSIL-*.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-*.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-*.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMono-*.ttf",
]
# Held-out families and faces derived from them; also faces that are not text faces.
EXCLUDE = re.compile(r"nimbus|bookman|p052|lato|carlito|free(sans|serif|mono)|texgyre|"
                     r"symbol|dingbat|z003|condensed|extracondensed|semicondensed|display|"
                     r"thin|extralight|black|initials|keyboard|mono-?mono", re.I)
ITALIC = re.compile(r"italic|oblique|[-_]it\b|ita\.|_ri|_rbi|bdita", re.I)


def font_files():
    files = sorted({f for g in FONT_GLOBS for f in glob.glob(g)})
    return [f for f in files if not EXCLUDE.search(os.path.basename(f))]


def cell_samples(length, size):
    """Source offsets (0..size-1 or outside) of the SUB*GRID sample points along one side."""
    n = GRID * SUB
    k = np.arange(n)
    return ((2 * k + 1) * length) // (2 * n) - (length - size) // 2


def features(ink, top, m2, m3):
    """ink: boolean glyph image cut to its ink box; top: its first row on the line;
    m2, m3: the line's x-height row and base row (m3 <= m2 when the line is unknown)."""
    h, w = ink.shape
    length = max(h, w)
    ys, xs = cell_samples(length, h), cell_samples(length, w)
    inside_y = (ys >= 0) & (ys < h)
    inside_x = (xs >= 0) & (xs < w)
    pts = np.zeros((GRID * SUB, GRID * SUB), dtype=np.int32)
    sub = ink[np.clip(ys, 0, h - 1)][:, np.clip(xs, 0, w - 1)]
    pts[:] = sub & inside_y[:, None] & inside_x[None, :]
    grid = pts.reshape(GRID, SUB, GRID, SUB).sum(axis=(1, 3))  # 0 .. SUB*SUB
    extra = np.zeros(EXTRA, dtype=np.float32)
    extra[0] = w / (w + h)
    if m3 > m2:
        xh = m3 - m2 + 1
        clip = lambda v: max(-3.0, min(3.0, v))
        extra[1] = 1.0
        extra[2] = clip((top - m2) / xh)
        extra[3] = clip((top + h - 1 - m3) / xh)
        extra[4] = clip(h / xh)
        extra[5] = clip(w / xh)
    return np.concatenate([grid.reshape(-1).astype(np.float32) / (SUB * SUB), extra])


def render(font, parts, size, shear, blur, noise, threshold, rng, crop=True):
    """The ink (boolean) of the parts ((text, x offset) pairs) set on one base line and its
    first row; uncropped when crop is false."""
    base = 3 * size // 2
    img = Image.new("L", ((2 if len(parts) == 1 else 3) * size, 2 * size), 255)
    draw = ImageDraw.Draw(img)
    for text, dx in parts:
        draw.text((size // 2 + dx, base), text, fill=0, font=font, anchor="ls")
    if shear:
        img = img.transform(img.size, Image.AFFINE, (1, shear, -shear * base, 0, 1, 0),
                            resample=Image.BILINEAR, fillcolor=255)
    if blur > 0:
        img = img.filter(ImageFilter.GaussianBlur(blur))
    a = np.asarray(img, dtype=np.float32)
    if noise > 0:
        a = a + rng.normal(0, noise, a.shape)
    ink = a < threshold
    if not crop:
        return ink, 0
    rows, cols = np.nonzero(ink.any(axis=1))[0], np.nonzero(ink.any(axis=0))[0]
    if len(rows) == 0:
        return None, 0
    return ink[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1], rows[0]


def touch(a, b):
    """Does ink a touch ink b (eight-connected)?"""
    grown = a.copy()
    grown[1:] |= a[:-1]
    grown[:-1] |= a[1:]
    grown[:, 1:] |= grown[:, :-1]
    grown[:, :-1] |= grown[:, 1:]
    return bool((grown & b).any())


def pair_parts(font, pair, size, rng):
    """The two letters of a pair at their places, set a little tighter now and then."""
    advance = font.getlength(pair) - font.getlength(pair[1])
    return [(pair[0], 0), (pair[1], advance - rng.choice([0, rng.uniform(0.02, 0.1)]) * size)]


def make_samples(files, per_face, rng, log):
    xs, ys = [], []
    for fi, path in enumerate(files):
        italic = bool(ITALIC.search(os.path.basename(path)))
        for _ in range(per_face):
            size = int(rng.integers(14, 80))
            font = ImageFont.truetype(path, size)
            # The engine sets italic lines upright before it reads them; some slant is left,
            # and a line too short to measure keeps all of it.
            upright = italic and rng.random() < 0.75
            shear = (-rng.uniform(0.12, 0.3) if upright else 0.0) + rng.uniform(-0.07, 0.07)
            blur = rng.choice([0.0, 0.0, rng.uniform(0.4, 1.2), rng.uniform(1.0, 2.0)]) * size / 30
            noise = rng.choice([0.0, 0.0, rng.uniform(5, 30)])
            threshold = rng.uniform(95, 175)
            x_ink, x_top = render(font, [("x", 0)], size, shear, blur, noise, threshold, rng)
            if x_ink is None:
                continue
            jitter = lambda: int(rng.integers(-1, 2)) if size > 20 else 0
            m2, m3 = x_top + jitter(), x_top + x_ink.shape[0] - 1 + jitter()
            if rng.random() < 0.05:
                m2, m3 = 0, 0  # a glyph off any line
            for ci, ch in enumerate(CLASSES):
                parts = [(ch, 0)] if len(ch) == 1 else pair_parts(font, ch, size, rng)
                if len(parts) == 2:
                    # A pair that does not touch is two boxes on the page.
                    left, _ = render(font, parts[:1], size, shear, blur, 0, threshold, rng, crop=False)
                    right, _ = render(font, parts[1:], size, shear, blur, 0, threshold, rng, crop=False)
                    if not touch(left, right):
                        continue
                ink, top = render(font, parts, size, shear, blur, noise, threshold, rng)
                if ink is None:
                    continue
                xs.append(features(ink, top, m2, m3))
                ys.append(ci)
        log(f"  {fi + 1}/{len(files)} {os.path.basename(path)}")
    return np.stack(xs), np.array(ys, dtype=np.int64)


def train(x, y, epochs, rng, log):
    n, d = x.shape
    w1 = rng.normal(0, np.sqrt(2 / d), (d, HIDDEN)).astype(np.float32)
    b1 = np.zeros(HIDDEN, np.float32)
    w2 = rng.normal(0, np.sqrt(2 / HIDDEN), (HIDDEN, len(CLASSES))).astype(np.float32)
    b2 = np.zeros(len(CLASSES), np.float32)
    params = [w1, b1, w2, b2]
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    step, batch = 0, 256
    for epoch in range(epochs):
        lr = 2e-3 * (0.6 ** epoch)
        order = rng.permutation(n)
        loss_sum = 0.0
        for s in range(0, n, batch):
            idx = order[s:s + batch]
            xb, yb = x[idx], y[idx]
            h = np.maximum(xb @ w1 + b1, 0)
            z = h @ w2 + b2
            z -= z.max(axis=1, keepdims=True)
            p = np.exp(z)
            p /= p.sum(axis=1, keepdims=True)
            loss_sum += -np.log(p[np.arange(len(yb)), yb] + 1e-9).sum()
            g = p
            g[np.arange(len(yb)), yb] -= 1
            g /= len(yb)
            gw2, gb2 = h.T @ g, g.sum(axis=0)
            gh = (g @ w2.T) * (h > 0)
            gw1, gb1 = xb.T @ gh, gh.sum(axis=0)
            step += 1
            for i, gr in enumerate([gw1, gb1, gw2, gb2]):
                m[i] = 0.9 * m[i] + 0.1 * gr
                v[i] = 0.999 * v[i] + 0.001 * gr * gr
                mh, vh = m[i] / (1 - 0.9 ** step), v[i] / (1 - 0.999 ** step)
                params[i] -= (lr * mh / (np.sqrt(vh) + 1e-8)).astype(np.float32)
        log(f"  epoch {epoch + 1}: loss {loss_sum / n:.4f}")
    return params


def predict(params, x):
    w1, b1, w2, b2 = params
    return (np.maximum(x @ w1 + b1, 0) @ w2 + b2).argmax(axis=1)


def quantize(w):
    """Rows of int8 with one scale per output unit (column of w)."""
    scale = np.abs(w).max(axis=0) / 127
    scale[scale == 0] = 1
    return np.round(w / scale).astype(np.int8), scale.astype(np.float32)


def write_model(path, params):
    w1, b1, w2, b2 = params
    q1, s1 = quantize(w1)
    q2, s2 = quantize(w2)

    def ints(a):
        flat = a.reshape(-1)
        return ",\n".join(", ".join(str(int(v)) for v in flat[i:i + 24]) for i in range(0, len(flat), 24))

    def floats(a):
        return ",\n".join(", ".join(f"{float(v):.8g}f" for v in a[i:i + 8]) for i in range(0, len(a), 8))

    with open(path, "w") as f:
        f.write("// Made by tools/train-glyph-classifier.py; do not edit.\n")
        f.write(f"constexpr int kGrid = {GRID}, kSub = {SUB}, kExtra = {EXTRA}, kHidden = {HIDDEN}, "
                f"kClasses = {len(CLASSES)};\n")
        f.write(f"constexpr int kFirstCode = {ord(GLYPHS[0])}, kGlyphs = {len(GLYPHS)};  // then the pairs\n")
        pairs = CLASSES[len(GLYPHS):] or [""]
        f.write("constexpr const char* kPairs[] = {" + ", ".join(f'"{p}"' for p in pairs) + "};\n")
        f.write(f"constexpr signed char kW1[{q1.size}] = {{\n{ints(q1)}}};  // input-major\n")
        f.write(f"constexpr float kS1[{s1.size}] = {{\n{floats(s1)}}};\n")
        f.write(f"constexpr float kB1[{b1.size}] = {{\n{floats(b1)}}};\n")
        f.write(f"constexpr signed char kW2[{q2.size}] = {{\n{ints(q2)}}};  // hidden-major\n")
        f.write(f"constexpr float kS2[{s2.size}] = {{\n{floats(s2)}}};\n")
        f.write(f"constexpr float kB2[{b2.size}] = {{\n{floats(b2)}}};\n")
    return [q1.astype(np.float32) * s1, b1, q2.astype(np.float32) * s2, b2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--samples", type=int, default=14, help="rendering conditions per face")
    ap.add_argument("--epochs", type=int, default=8)
    ap.add_argument("--pairs", action="store_true", help="learn the touching pairs too (not yet in the shipped model)")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "Ocr",
                                                  "glyph_classifier_model.inc"))
    args = ap.parse_args()
    if args.pairs:
        CLASSES.extend(PAIRS)
    log = lambda s: print(s, file=sys.stderr, flush=True)
    rng = np.random.default_rng(17)
    files = font_files()
    if not files:
        sys.exit("no training fonts found: run tools/install-deps")
    log(f"{len(files)} faces")
    # Every eighth face checks the network on faces it has not seen.
    check = files[3::8]
    fit = [f for f in files if f not in check]
    x, y = make_samples(fit, args.samples, rng, log)
    xc, yc = make_samples(check, max(4, args.samples // 4), rng, log)
    log(f"{len(y)} training glyphs, {len(yc)} check glyphs")
    params = train(x, y, args.epochs, rng, log)
    q = write_model(args.out, params)
    for name, xs, ys in (("training", x, y), ("check", xc, yc)):
        log(f"{name} error {np.mean(predict(q, xs) != ys) * 100:.2f}%")


if __name__ == "__main__":
    main()
