#!/usr/bin/env python3
"""Scores ravlo-ocr, and tesseract side by side, on the bench pages of make_pages.py.
Prints per category and overall the character error rate (edit distance over the length of
the truth, whitespace runs taken as one space), the word error rate, the time per page and
the speed ratio tesseract / ravlo-ocr.
Usage: score.py PAGES_DIR RAVLO_OCR OUT_DIR [--no-tesseract] [--only SUBSTRING] [--pages]
       [--chars] [--ravlo-args OPTIONS] [--split held-out|tune|all]"""
import argparse
import collections
import os
import resource
import subprocess
import sys
import time


def normalise(text):
    return " ".join(text.split())


def edit_distance(a, b, want_misses=False):
    """Levenshtein distance of two sequences; with want_misses also the truth items (of a)
    that were substituted or deleted, for the --chars listing."""
    # Common ends cost nothing and shrink the table.
    start = 0
    while start < len(a) and start < len(b) and a[start] == b[start]:
        start += 1
    end_a, end_b = len(a), len(b)
    while end_a > start and end_b > start and a[end_a - 1] == b[end_b - 1]:
        end_a -= 1
        end_b -= 1
    a, b = a[start:end_a], b[start:end_b]
    if not want_misses:
        row = list(range(len(b) + 1))
        for i, ca in enumerate(a, 1):
            prev, row[0] = row[0], i
            for j, cb in enumerate(b, 1):
                cur = min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
                prev, row[j] = row[j], cur
        return row[-1], []
    table = [list(range(len(b) + 1))]
    for i, ca in enumerate(a, 1):
        row = [i] + [0] * len(b)
        last = table[-1]
        for j, cb in enumerate(b, 1):
            row[j] = min(last[j] + 1, row[j - 1] + 1, last[j - 1] + (ca != cb))
        table.append(row)
    misses = []
    i, j = len(a), len(b)
    while i > 0 and j > 0:
        if table[i][j] == table[i - 1][j - 1] + (a[i - 1] != b[j - 1]):
            if a[i - 1] != b[j - 1]:
                misses.append((a[i - 1], b[j - 1]))
            i, j = i - 1, j - 1
        elif table[i][j] == table[i - 1][j] + 1:
            misses.append((a[i - 1], ""))
            i -= 1
        else:
            j -= 1
    misses += [(a[k], "") for k in range(i)]
    return table[-1][-1], misses


def run_engine(cmd, env=None):
    """The engine's text, its processor time (user + system: the machine is shared, so wall
    time would count the other processes too) and its exit status."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    seconds = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return r.stdout.decode("utf-8", "replace"), seconds, r.returncode


def run_tesseract(page, out_stem, env, reuse):
    """tesseract's text and time for a page, kept beside its text; with reuse, a later run on
    the same page reads them back instead of running it again (quicker, but then the speed
    ratio compares times from two runs)."""
    kept = out_stem + ".tesseract.kept"
    if reuse and os.path.exists(kept) and os.path.getmtime(kept) > os.path.getmtime(page):
        with open(kept, encoding="utf-8") as f:
            seconds, rc, text = f.read().split("\n", 2)
        return text, float(seconds), int(rc)
    text, seconds, rc = run_engine(["tesseract", page, "stdout"], env)
    with open(kept, "w", encoding="utf-8") as f:
        f.write(f"{seconds}\n{rc}\n{text}")
    return text, seconds, rc


class Tally:
    def __init__(self):
        self.pages = self.chars = self.char_errors = self.words = self.word_errors = 0
        self.seconds = 0.0
        self.failures = 0

    def add(self, truth, text, seconds, ok):
        t, o = normalise(truth), normalise(text)
        self.pages += 1
        self.chars += len(t)
        self.char_errors += edit_distance(t, o)[0]
        self.words += len(t.split())
        self.word_errors += edit_distance(t.split(), o.split())[0]
        self.seconds += seconds
        self.failures += 0 if ok else 1

    def cer(self):
        return 100.0 * self.char_errors / max(1, self.chars)

    def wer(self):
        return 100.0 * self.word_errors / max(1, self.words)

    def ms(self):
        return 1000.0 * self.seconds / max(1, self.pages)


# Clean one-column pages of 150 to 300 dpi, x-height 9 pixels or more: one goal covers them.
ONE_COLUMN = ("clean", "dpi150", "small")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pages_dir")
    ap.add_argument("ravlo")
    ap.add_argument("out")
    ap.add_argument("--no-tesseract", action="store_true")
    ap.add_argument("--only", default="", help="only pages whose name contains this")
    ap.add_argument("--split", default="held-out", choices=("held-out", "tune", "all"),
                    help="font families to score: held-out (default, the figures to report), tune, or all")
    ap.add_argument("--reuse-tesseract", action="store_true",
                    help="read tesseract's text and time of an earlier run back (the speed ratio is then across runs)")
    ap.add_argument("--pages", action="store_true", help="also print each page's figures")
    ap.add_argument("--chars", action="store_true", help="list the truth characters read wrong most often")
    ap.add_argument("--ravlo-args", default="", help="further ravlo-ocr options, e.g. \"-m 4\" (layout analysis)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.pages_dir, "pages.tsv")) as f:
        manifest = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    manifest = [m for m in manifest if args.only in m[0] and args.split in ("all", m[2])]
    tess_env = dict(os.environ, OMP_THREAD_LIMIT="1")  # one thread, as ravlo-ocr uses
    engines = ["ravlo"] + ([] if args.no_tesseract else ["tesseract"])
    tallies = {e: collections.OrderedDict() for e in engines}
    misses = collections.Counter()
    for name, category, split, *_ in manifest:
        page = os.path.join(args.pages_dir, name + ".pgm")
        with open(os.path.join(args.pages_dir, name + ".txt"), encoding="utf-8") as f:
            truth = f.read()
        line = f"{name:<34}"
        for engine in engines:
            if engine == "ravlo":
                text, seconds, rc = run_engine([args.ravlo] + args.ravlo_args.split() + [page])
            else:
                text, seconds, rc = run_tesseract(page, os.path.join(args.out, name), tess_env, args.reuse_tesseract)
            with open(os.path.join(args.out, f"{name}.{engine}.txt"), "w", encoding="utf-8") as f:
                f.write(text)
            keys = (category, "one-column", "all") if category in ONE_COLUMN else (category, "all")
            for key in keys:
                tallies[engine].setdefault(key, Tally()).add(truth, text, seconds, rc == 0)
            one = Tally()
            one.add(truth, text, seconds, rc == 0)
            line += f"  {engine} CER {one.cer():6.2f}% WER {one.wer():6.2f}% {one.ms():7.0f} ms"
            if engine == "ravlo" and args.chars:
                misses.update(edit_distance(normalise(truth), normalise(text), True)[1])
        if args.pages:
            print(line)
    print(f"font families: {args.split}")
    print_table(tallies, engines)
    if args.chars:
        print("\nmost frequent misreadings by ravlo-ocr (truth -> read, '' = lost):")
        for (want, got), n in misses.most_common(40):
            print(f"  {want!r:>6} -> {got!r:<6} {n}")


def print_table(tallies, engines):
    head = f"{'category':<12} {'pages':>5}  {'ravlo CER':>9} {'WER':>7} {'pages/s':>8}"
    if "tesseract" in engines:
        head += f"   {'tess CER':>8} {'WER':>7} {'pages/s':>8}  {'speed ratio':>11}"
    print(head)
    keys = sorted(k for k in tallies["ravlo"] if k not in ("all", "one-column"))
    keys += [k for k in ("one-column", "all") if k in tallies["ravlo"]]
    for key in keys:
        r = tallies["ravlo"][key]
        row = f"{key:<12} {r.pages:>5}  {r.cer():8.2f}% {r.wer():6.2f}% {1000 / max(r.ms(), 1e-3):8.2f}"
        if "tesseract" in engines:
            t = tallies["tesseract"][key]
            ratio = t.seconds / r.seconds if r.seconds > 0 else 0.0
            row += f"   {t.cer():7.2f}% {t.wer():6.2f}% {1000 / max(t.ms(), 1e-3):8.2f}  {ratio:10.1f}x"
        if r.failures:
            row += f"  ({r.failures} ravlo-ocr runs failed)"
        print(row)


if __name__ == "__main__":
    main()
