#!/usr/bin/env python3
"""Barcode test pages: every symbology of the linear decoder and Data Matrix, drawn by zint,
GNU barcode (rendered with ghostscript) and dmtxwrite at module widths of 2, 3 and 4 pixels,
clean and degraded (noise, blur, 1 degree rotation). Writes grey PGM pages and manifest.tsv
(page, symbology, generator, module, condition, expected payload).

Usage: make_pages.py OUTDIR
"""
import os
import subprocess
import sys

MODULES = (2, 3, 4)
CONDITIONS = ("clean", "noise", "blur", "rotate1")
# Data Matrix symbols are also turned further and scanned: blurred, noisy, with uneven ink.
DATAMATRIX_CONDITIONS = CONDITIONS + ("rotate5", "rotate-10", "scan", "scan-rotate7")


def ean_check(digits):
    s = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(digits)))
    return str((10 - s % 10) % 10)


# (symbology, payloads). A payload is what the generators get; the expected text is what a
# decoder must report (check digits included, add-ons after a space).
PAYLOADS = {
    "code128": ["RAVLO-128", "Hello 2026", "a1b2c3d4"],
    "ean13": ["400638133393", "978014300723", "501234567890"],
    "ean8": ["9638507", "4006381", "1234567"],
    "upca+2": ["03600029145 12", "01234567890 55", "72527273070 07"],
    "upca+5": ["03600029145 52495", "01234567890 12345", "72527273070 90000"],
    "code39": ["RAVLO39", "CODE-39 TEST", "A1B2C3"],
    "i25": ["12345678", "0011223344", "987654"],
    "codabar": ["A123456B", "C40156D", "A98765432B"],
    # Mixed text that both writers keep in ASCII codewords (the engine reads no other encodation).
    "datamatrix": ["Ravlo", "x=1;y=22<&>", "Mix3d-C4se!"],
}


def expected(symbology, payload):
    if symbology in ("ean13", "ean8"):
        return payload + ean_check(payload)
    if symbology.startswith("upca"):
        main, addon = payload.split(" ")
        return main + ean_check(main) + " " + addon
    return payload


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw).returncode == 0


def zint(symbology, payload, module, out_png):
    kind = {"code128": "20", "ean13": "13", "ean8": "13", "upca+2": "34", "upca+5": "34", "code39": "8",
            "i25": "3", "codabar": "18", "datamatrix": "71"}[symbology]
    data = payload.replace(" ", "+") if symbology.startswith("upca") else payload
    cmd = ["zint", "-b", kind, "--scale=%g" % (module / 2), "--whitesp=10", "--vwhitesp=4", "-d", data,
           "-o", out_png]
    if symbology == "datamatrix":
        cmd[4:6] = ["--whitesp=4", "--vwhitesp=4"]
    return run(cmd)


def gnu_barcode(symbology, payload, module, out_pgm, work):
    kind = {"code128": "128b", "ean13": "ean13", "ean8": "ean8", "upca+2": "upc", "upca+5": "upc",
            "code39": "39", "i25": "i25", "codabar": "codabar"}.get(symbology)
    if not kind:
        return False
    eps = os.path.join(work, "gnu.eps")
    args = ["barcode", "-E", "-e", kind, "-b", payload, "-o", eps]
    if symbology in ("code39", "i25", "codabar"):
        args.insert(1, "-c")  # no optional check character: the expected text stays the payload
    if not run(args):
        return False
    return run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dEPSCrop", "-sDEVICE=pgmraw",
                "-r%d" % (72 * module), "-dGraphicsAlphaBits=1", "-dTextAlphaBits=4",
                "-sOutputFile=" + out_pgm, eps])


def dmtxwrite(payload, module, out_png):
    return run(["dmtxwrite", "-d", str(module), "-m", str(4 * module), "-o", out_png], input=payload.encode())


def SCAN(seed):
    # Ink fading towards one corner (dark modules lightened up to grey 170), a soft blur and noise.
    return ["(", "+clone", "-sparse-color", "Barycentric", "0,0 black %w,%h gray(170)", ")",
            "-compose", "lighten", "-composite", "-blur", "0x1.2",
            "-seed", str(seed), "-attenuate", "0.5", "+noise", "Gaussian"]


def degrade(src, condition, dst, seed):
    base = ["convert", src, "-colorspace", "Gray", "-bordercolor", "white", "-border", "30"]
    extra = {
        "clean": [],
        "noise": ["-seed", str(seed), "-attenuate", "0.6", "+noise", "Gaussian"],
        "blur": ["-blur", "0x1"],
        "rotate1": ["-background", "white", "-rotate", "1"],
        "rotate5": ["-background", "white", "-rotate", "5"],
        "rotate-10": ["-background", "white", "-rotate", "-10"],
        "scan": SCAN(seed),
        "scan-rotate7": ["-background", "white", "-rotate", "7"] + SCAN(seed),
    }[condition]
    return run(base + extra + ["-depth", "8", dst])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    work = os.path.join(out, "work")
    os.makedirs(work, exist_ok=True)
    rows = []
    seed = 1
    for symbology, payloads in PAYLOADS.items():
        generators = ["zint", "dmtxwrite"] if symbology == "datamatrix" else ["zint", "gnu"]
        for gen in generators:
            for module in MODULES:
                for n, payload in enumerate(payloads):
                    raw = os.path.join(work, "raw.png" if gen != "gnu" else "raw.pgm")
                    ok = (zint(symbology, payload, module, raw) if gen == "zint" else
                          dmtxwrite(payload, module, raw) if gen == "dmtxwrite" else
                          gnu_barcode(symbology, payload, module, raw, work))
                    if not ok:
                        print("cannot make %s %s %s" % (symbology, gen, payload), file=sys.stderr)
                        continue
                    for condition in DATAMATRIX_CONDITIONS if symbology == "datamatrix" else CONDITIONS:
                        name = "%s_%s_m%d_%d_%s.pgm" % (symbology.replace("+", "p"), gen, module, n, condition)
                        seed += 1
                        if degrade(raw, condition, os.path.join(out, name), seed):
                            rows.append((name, symbology, gen, str(module), condition,
                                         expected(symbology, payload)))
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        for r in rows:
            f.write("\t".join(r) + "\n")
    print("%d pages in %s" % (len(rows), out))


if __name__ == "__main__":
    main()
