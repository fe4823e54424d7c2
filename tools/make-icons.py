#!/usr/bin/env python3
"""Draws Ravlo's bundled icons, application icon and background tile, and writes resources/ravlo.qrc.

Every icon is drawn on a 24-unit grid in which pixel i spans [i, i+1], so 1-unit lines on .5 coordinates
land on whole pixels; the same drawing at scale 2 gives the @2x variant that Qt picks on high-DPI screens.
Needs ImageMagick's convert. The outputs are committed: the build does not run this script.
Usage: tools/make-icons.py [resources-dir]
"""

import math
import os
import subprocess
import sys

INK = "#333333"
WHITE = "#ffffff"
GREYS = ("#f1f1f1", "#b4b4b4", "#7a7a7a", "#444444")

# Accent and its light tint for each family of commands.
FAMILIES = {
    "file": ("#1c7ed6", "#d0ebff"),
    "edit": ("#6c757d", "#dee2e6"),
    "view": ("#0f9aa0", "#c2eef0"),
    "geometry": ("#f08c00", "#ffe3bf"),
    "colour": ("#8e44ad", "#e8d5f2"),
    "filter": ("#2f9e44", "#cdf0d3"),
    "paint": ("#e03131", "#ffd6d6"),
}

SANS_BOLD = "DejaVu-Sans-Bold"
SANS_CONDENSED_BOLD = "DejaVu-Sans-Condensed-Bold"


# ---------------------------------------------------------------- MVG primitives

def _style(fill, stroke, width, dash=None, cap="round", join="round", opacity=None):
    lines = ["push graphic-context",
             f"fill '{fill or 'none'}'",
             f"stroke '{stroke or 'none'}'",
             f"stroke-width {width}",
             f"stroke-linecap {cap}",
             f"stroke-linejoin {join}"]
    if dash:
        lines.append("stroke-dasharray " + ",".join(str(d) for d in dash))
    if opacity is not None:
        lines.append(f"fill-opacity {opacity}")
    return "\n".join(lines) + "\n"


def _pts(points):
    return " ".join(f"{x:.3f},{y:.3f}" for x, y in points)


def rect(x0, y0, x1, y1, fill=None, stroke=INK, width=1, radius=0, dash=None, join="miter"):
    shape = (f"roundrectangle {x0},{y0} {x1},{y1} {radius},{radius}" if radius
             else f"rectangle {x0},{y0} {x1},{y1}")
    return _style(fill, stroke, width, dash, join=join) + shape + "\npop graphic-context\n"


def line(x0, y0, x1, y1, stroke=INK, width=1, cap="round", dash=None):
    return _style(None, stroke, width, dash, cap=cap) + f"line {x0},{y0} {x1},{y1}\npop graphic-context\n"


def polyline(points, stroke=INK, width=1, cap="round", dash=None):
    return _style(None, stroke, width, dash, cap=cap) + f"polyline {_pts(points)}\npop graphic-context\n"


def polygon(points, fill=None, stroke=INK, width=1, join="round", opacity=None, dash=None):
    return _style(fill, stroke, width, dash, join=join, opacity=opacity) + f"polygon {_pts(points)}\npop graphic-context\n"


def circle(cx, cy, r, fill=None, stroke=INK, width=1, opacity=None, dash=None):
    return _style(fill, stroke, width, dash, opacity=opacity) + f"circle {cx},{cy} {cx + r},{cy}\npop graphic-context\n"


def ellipse(cx, cy, rx, ry, fill=None, stroke=INK, width=1):
    return _style(fill, stroke, width) + f"ellipse {cx},{cy} {rx},{ry} 0,360\npop graphic-context\n"


def text(x, y, string, size, fill=INK, font=SANS_BOLD):
    return (_style(fill, None, 0) + f"font '{font}'\nfont-size {size}\n"
            f"text {x},{y} '{string}'\npop graphic-context\n")


# ---------------------------------------------------------------- geometry helpers

def arc(cx, cy, r, a0, a1, steps=24):
    """Points on a circle from angle a0 to a1 in degrees; 0 is east, 90 is south (y grows down)."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def rotate(points, degrees, cx, cy):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def thick(points, accent, width=2.5):
    """A stroke with a dark rim: the rim is drawn first, the accent over it."""
    return polyline(points, INK, width + 2) + polyline(points, accent, width)


def arrow_head(tip, direction_degrees, length, half_width):
    d = math.radians(direction_degrees)
    bx, by = tip[0] - length * math.cos(d), tip[1] - length * math.sin(d)
    nx, ny = -math.sin(d) * half_width, math.cos(d) * half_width
    return [tip, (bx + nx, by + ny), (bx - nx, by - ny)]


def thin_arrow(x0, y0, x1, y1, colour=INK, width=1.5, head=3.5):
    direction = math.degrees(math.atan2(y1 - y0, x1 - x0))
    shorten = head * 0.6
    d = math.radians(direction)
    return (line(x0, y0, x1 - shorten * math.cos(d), y1 - shorten * math.sin(d), colour, width) +
            polygon(arrow_head((x1, y1), direction, head, head * 0.75), colour, colour, 0.5))


def curved_arrow(cx, cy, r, a0, a1, colour=INK, width=1.5, head=3.5):
    """An arc from angle a0 to a1 (degrees, as in arc()) with a head at a1."""
    sweep = math.copysign(1, a1 - a0)
    # The head takes up the last part of the arc.
    shaft_end = a1 - sweep * math.degrees(head * 0.6 / r)
    tip = arc(cx, cy, r, a1, a1, 1)[0]
    tangent = a1 + sweep * 90
    return (polyline(arc(cx, cy, r, a0, shaft_end, 12), colour, width) +
            polygon(arrow_head(tip, tangent, head, head * 0.75), colour, colour, 0.5))


def badge(cx, cy, accent, sign):
    """A round mark in a corner: '+', '-' or 'x' in white on the accent."""
    out = circle(cx, cy, 5, accent, INK, 1)
    if sign in "+-":
        out += line(cx - 2.5, cy, cx + 2.5, cy, WHITE, 1.8, cap="butt")
    if sign == "+":
        out += line(cx, cy - 2.5, cx, cy + 2.5, WHITE, 1.8, cap="butt")
    if sign == "x":
        out += line(cx - 2, cy - 2, cx + 2, cy + 2, WHITE, 1.8, cap="butt")
        out += line(cx - 2, cy + 2, cx + 2, cy - 2, WHITE, 1.8, cap="butt")
    return out


def page(x0, y0, x1, y1, fold=5, fill=WHITE):
    """A sheet with its top right corner folded; x/y are the outer pixel edges."""
    l, t, r, b = x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5
    out = polygon([(l, t), (r - fold, t), (r, t + fold), (r, b), (l, b)], fill, INK, 1, join="miter")
    if fold:
        out += polyline([(r - fold, t), (r - fold, t + fold), (r, t + fold)], INK, 1, cap="butt")
    return out


def text_lines(x0, x1, ys, colour=INK, width=1):
    return "".join(line(x0, y, x1 - (2 if i % 2 else 0), y, colour, width, cap="butt") for i, y in enumerate(ys))


def magnifier(accent, light, cx=10, cy=10, r=6.5, lens=None):
    end = 21
    out = thick([(cx + r * 0.72, cy + r * 0.72), (end, end)], accent, 2.5)
    out += circle(cx, cy, r, lens or WHITE, INK, 1.6)
    out += circle(cx, cy, r - 1.6, None, light, 1.2)
    return out


def droplet(cx, cy, r, tip_y, fill, stroke=INK):
    d = cy - tip_y
    phi = math.degrees(math.acos(r / d))
    # Tangent points sit phi away from the upward direction (-90 degrees).
    points = [(cx, tip_y)] + arc(cx, cy, r, -90 + phi, 270 - phi, 32)
    return polygon(points, fill, stroke, 1)


def window(x0, y0, x1, y1, accent):
    return rect(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, WHITE, INK) + rect(x0 + 1, y0 + 1, x1 - 1, y0 + 4, accent, None, 0)


def corner_brackets(x0, y0, x1, y1, length, colour, width=2):
    out = ""
    for (x, y, dx, dy) in ((x0, y0, 1, 1), (x1, y0, -1, 1), (x0, y1, 1, -1), (x1, y1, -1, -1)):
        out += polyline([(x + dx * length, y), (x, y), (x, y + dy * length)], colour, width, cap="butt")
    return out


# ---------------------------------------------------------------- icons

ICONS = {}  # name -> (family, draw function, ImageMagick operators applied after drawing)


def icon(name, family, after=()):
    def register(draw):
        ICONS[name] = (family, draw, tuple(after))
        return draw
    return register


def alias(name, family, draw, after):
    ICONS[name] = (family, draw, tuple(after))


# File ----------------------------------------------------------------

@icon("document-new", "file")
def document_new(a, l):
    return page(4, 2, 19, 22) + text_lines(7, 14, (10.5, 13.5, 16.5), l, 1) + badge(17.5, 17.5, a, "+")


@icon("document-open", "file")
def document_open(a, l):
    back = [(2.5, 19.5), (2.5, 4.5), (8.5, 4.5), (10.5, 6.5), (18.5, 6.5), (18.5, 10.5)]
    front = [(2.5, 19.5), (6.5, 10.5), (22, 10.5), (18.5, 19.5)]
    return polygon(back, l, INK, 1) + page(6, 2, 16, 12, fold=0) + polygon(front, a, INK, 1)


@icon("document-close", "file")
def document_close(a, l):
    return page(4, 2, 19, 22) + text_lines(7, 14, (10.5, 13.5, 16.5), l, 1) + badge(17.5, 17.5, a, "x")


def floppy(a, x0, y0, x1, y1):
    out = polygon([(x0 + .5, y0 + .5), (x1 - 3.5, y0 + .5), (x1 - .5, y0 + 3.5), (x1 - .5, y1 - .5), (x0 + .5, y1 - .5)],
                  a, INK, 1, join="miter")
    w = x1 - x0
    out += rect(x0 + w * 0.25 + .5, y0 + .5, x1 - w * 0.25 - .5, y0 + w * 0.3 + .5, WHITE, INK)
    out += rect(x1 - w * 0.25 - 3.5, y0 + 2, x1 - w * 0.25 - 2, y0 + w * 0.3 - 1, INK, None, 0)
    out += rect(x0 + 3.5, y1 - w * 0.42 - .5, x1 - 3.5, y1 - .5, WHITE, INK)
    return out


@icon("document-save", "file")
def document_save(a, l):
    return floppy(a, 3, 3, 21, 21)


@icon("document-save-as", "file")
def document_save_as(a, l):
    return floppy(a, 2, 2, 18, 18) + pencil_shape(a, l, 135, 11.5, 22, 9, body=WHITE, end=l)


@icon("document-print", "file")
def document_print(a, l):
    out = page(6, 2, 18, 10, fold=0)
    out += rect(2.5, 8.5, 21.5, 17.5, a, INK, radius=1.5)
    out += rect(17, 11, 19, 12, WHITE, None, 0)
    out += page(6, 14, 18, 22, fold=0) + text_lines(8, 16, (17.5, 19.5), INK, 1)
    return out


@icon("document-page-setup", "file")
def document_page_setup(a, l):
    out = page(4, 2, 20, 22, fold=0)
    out += rect(7.5, 5.5, 16.5, 18.5, None, a, 1, dash=(1.5, 1.5))
    out += text_lines(9, 15, (8.5, 10.5, 12.5, 14.5, 16.5), "#999999", 1)
    return out


@icon("application-exit", "file")
def application_exit(a, l):
    out = rect(3.5, 2.5, 14.5, 21.5, l, INK)
    out += polygon([(3.5, 2.5), (9.5, 5.5), (9.5, 22.5), (3.5, 21.5)], WHITE, INK, 1)
    out += circle(8, 13, 0.9, INK, None, 0)
    out += polyline([(11.5, 12), (18.5, 12)], INK, 5, cap="butt") + polyline([(11.5, 12), (18.5, 12)], a, 3, cap="butt")
    out += polygon([(22.5, 12), (17, 6.5), (17, 17.5)], a, INK, 1, join="miter")
    return out


@icon("capture", "file")
def capture(a, l):
    out = polygon([(9, 16.5), (15, 16.5), (16, 20.5), (8, 20.5)], "#999999", INK, 1)
    out += rect(2.5, 3.5, 21.5, 17.5, WHITE, INK, radius=1)
    out += rect(6.5, 7.5, 17.5, 13.5, l, None, 0)
    out += corner_brackets(6, 7, 18, 14, 3, a, 2)
    out += line(6.5, 21.5, 17.5, 21.5, INK, 1, cap="butt")
    return out


@icon("scanner", "file")
def scanner(a, l):
    out = polygon([(3, 11.5), (19, 3.5), (21, 6.5), (5, 13.5)], l, INK, 1)
    out += rect(2.5, 12.5, 21.5, 20.5, a, INK, radius=1.5)
    out += rect(4.5, 14.5, 19.5, 16.5, WHITE, INK)
    out += line(5, 15.5, 19, 15.5, "#7ad3ff", 1, cap="butt")
    out += rect(16, 18, 19, 19, WHITE, None, 0)
    return out


@icon("help-about", "file")
def help_about(a, l):
    return circle(12, 12, 9.5, a, INK, 1) + circle(12, 7.5, 1.7, WHITE, None, 0) + rect(10.5, 10.5, 13.5, 18, WHITE, None, 0)


# Edit ----------------------------------------------------------------

def undo_arrow(a):
    shaft = [(8, 8)] + arc(14, 13.5, 5.5, -90, 90, 16) + [(8, 19)]
    head = [(2.5, 8), (9, 2.5), (9, 13.5)]
    return (polyline(shaft, INK, 5, cap="butt") + polygon(head, INK, INK, 1.5, join="miter") +
            polyline(shaft, a, 3, cap="butt") + polygon(head, a, None, 0))


@icon("edit-undo", "edit")
def edit_undo(a, l):
    return undo_arrow(a)


alias("edit-redo", "edit", edit_undo, ["-flop"])


@icon("edit-copy", "edit")
def edit_copy(a, l):
    return (page(3, 2, 15, 17, fold=0, fill=l) + page(9, 7, 21, 22, fold=0) +
            text_lines(11.5, 18.5, (10.5, 13.5, 16.5, 19.5), a, 1))


def clipboard(a, l, x0, y0, x1, y1):
    out = rect(x0 + .5, y0 + 1.5, x1 - .5, y1 - .5, a, INK, radius=1.5)
    out += rect(x0 + 2.5, y0 + 4.5, x1 - 2.5, y1 - 2.5, WHITE, INK)
    cx = (x0 + x1) / 2
    out += rect(cx - 3.5, y0 + .5, cx + 3.5, y0 + 3.5, "#bbbbbb", INK, radius=1)
    return out


@icon("edit-paste", "edit")
def edit_paste(a, l):
    return clipboard(a, l, 4, 1, 20, 23) + text_lines(8, 16, (9.5, 12.5, 15.5, 18.5), INK, 1)


@icon("paste-to", "edit")
def paste_to(a, l):
    out = clipboard(a, l, 1, 2, 13, 22)
    out += rect(13.5, 8.5, 22.5, 18.5, l, INK, 1, dash=(2, 1.5))
    out += thin_arrow(6, 13.5, 20, 13.5, INK, 2, 5)
    return out


@icon("edit-select-none", "edit")
def edit_select_none(a, l):
    out = rect(3.5, 3.5, 20.5, 20.5, WHITE, INK, 1) + rect(3.5, 3.5, 20.5, 20.5, None, a, 1, dash=(2, 2))
    out += line(8, 8, 16, 16, INK, 4) + line(8, 16, 16, 8, INK, 4)
    out += line(8, 8, 16, 16, a, 2) + line(8, 16, 16, 8, a, 2)
    return out


@icon("preferences-system", "edit")
def preferences_system(a, l):
    teeth, outer, inner, points = 8, 10.2, 7.4, []
    for i in range(teeth):
        base = i * 360 / teeth
        for angle, radius in ((-13, inner), (-8, outer), (8, outer), (13, inner)):
            t = math.radians(base + angle)
            points.append((12 + radius * math.cos(t), 12 + radius * math.sin(t)))
    return polygon(points, a, INK, 1) + circle(12, 12, 3, WHITE, INK, 1)


@icon("recognize", "edit")
def recognize(a, l):
    out = corner_brackets(2, 2, 22, 22, 5, a, 2)
    out += text(4.5, 16.5, "A", 11, INK, SANS_BOLD)
    out += text_lines(14, 20, (8.5, 11.5, 14.5), INK, 1.2)
    return out + line(5, 18.5, 20, 18.5, INK, 1.2, cap="butt")


# View ----------------------------------------------------------------

@icon("zoom-in", "view")
def zoom_in(a, l):
    return magnifier(a, l) + line(7, 10, 13, 10, INK, 2, cap="butt") + line(10, 7, 10, 13, INK, 2, cap="butt")


@icon("zoom-out", "view")
def zoom_out(a, l):
    return magnifier(a, l) + line(7, 10, 13, 10, INK, 2, cap="butt")


@icon("zoom-original", "view")
def zoom_original(a, l):
    # "1:1" built from whole-pixel bars: a font this small would blur.
    out = magnifier(a, l, r=7)
    for x in (6.5, 12.5):
        out += rect(x, 6.5, x + 1.6, 13.5, INK, None, 0) + polygon([(x, 6.5), (x - 1.5, 8.2), (x, 8.8)], INK, None, 0)
    return out + rect(9.8, 8.2, 11, 9.4, INK, None, 0) + rect(9.8, 11.6, 11, 12.8, INK, None, 0)


@icon("zoom-fit-best", "view")
def zoom_fit_best(a, l):
    return (corner_brackets(2, 2, 22, 22, 5, INK, 1.6) +
            thick([(13.2, 13.2), (17, 17)], a, 2) + circle(10.5, 10.5, 4.5, WHITE, INK, 1.5))


@icon("view-fullscreen", "view")
def view_fullscreen(a, l):
    out = ""
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        tip = (12 + sx * 9.5, 12 + sy * 9.5)
        head = [tip, (tip[0] - sx * 5.5, tip[1]), (tip[0], tip[1] - sy * 5.5)]
        shaft = [(12 + sx * 2.5, 12 + sy * 2.5), (tip[0] - sx * 2.5, tip[1] - sy * 2.5)]
        out += polyline(shaft, INK, 4, cap="butt") + polygon(head, a, INK, 1, join="miter")
        out += polyline(shaft, a, 2, cap="butt") + polygon(head, a, None, 0)
    return out


@icon("go-previous", "view")
def go_previous(a, l):
    return polygon([(2.5, 12), (11, 3.5), (11, 8.5), (21.5, 8.5), (21.5, 15.5), (11, 15.5), (11, 20.5)], a, INK, 1)


alias("go-next", "view", go_previous, ["-flop"])


@icon("media-playback-start", "view")
def media_playback_start(a, l):
    return polygon([(6.5, 3.5), (20.5, 12), (6.5, 20.5)], a, INK, 1)


@icon("histogram", "view")
def histogram(a, l):
    heights = [3, 6, 10, 15, 17, 13, 8, 11, 7, 4]
    out, outline = "", [(3, 20)]
    for i, h in enumerate(heights):
        x = 4 + i * 1.7
        out += rect(x, 20 - h, x + 1.7, 20, a, None, 0)
        outline += [(x, 20 - h), (x + 1.7, 20 - h)]
    outline.append((outline[-1][0], 20))
    out += polyline(outline, INK, 1, cap="butt")
    out += polyline([(2.5, 2), (2.5, 20.5), (22, 20.5)], INK, 1, cap="butt")
    return out


@icon("window-new", "view")
def window_new(a, l):
    return window(2, 3, 20, 19, a) + badge(17.5, 17.5, a, "+")


@icon("window-close", "view")
def window_close(a, l):
    return window(2, 3, 20, 19, a) + badge(17.5, 17.5, a, "x")


# Geometry ------------------------------------------------------------

@icon("object-flip-horizontal", "geometry")
def flip_horizontal(a, l):
    out = polygon([(9.5, 4.5), (9.5, 19.5), (2.5, 19.5)], a, INK, 1, join="miter")
    out += polygon([(14.5, 4.5), (14.5, 19.5), (21.5, 19.5)], l, INK, 1, join="miter")
    out += line(12, 1, 12, 23, INK, 2, cap="butt", dash=(2, 2))
    return out


# The reflection across a horizontal axis is the mirror drawing turned over its diagonal.
alias("object-flip-vertical", "geometry", flip_horizontal, ["-transpose"])


@icon("object-rotate-left", "geometry")
def rotate_left(a, l):
    out = rect(9.5, 10.5, 15.5, 16.5, l, INK)
    shaft = arc(12.5, 13.5, 7.5, 60, -170, 30)
    out += polyline(shaft, INK, 4.5, cap="butt") + polyline(shaft, a, 2.5, cap="butt")
    out += polygon([(5, 21), (0.5, 13), (9.5, 13)], a, INK, 1, join="miter")
    return out


alias("object-rotate-right", "geometry", rotate_left, ["-flop"])


@icon("rotate", "geometry")
def rotate_free(a, l):
    square = rotate([(6.5, 7.5), (17.5, 7.5), (17.5, 18.5), (6.5, 18.5)], -25, 12, 13)
    out = line(2, 21.5, 22, 21.5, "#999999", 1, cap="butt", dash=(1.5, 1.5))
    out += polygon(square, a, INK, 1, join="miter")
    return out + curved_arrow(12, 13, 10, 10, -75, INK, 1.4, 4)


@icon("resample", "geometry")
def resample(a, l):
    out = rect(2.5, 2.5, 21.5, 21.5, l, INK, dash=(2, 1.5))
    out += rect(2.5, 12.5, 11.5, 21.5, a, INK)
    out += thin_arrow(9, 15, 19, 5, INK, 1.8, 5)
    return out


@icon("crop", "geometry")
def crop(a, l):
    first = [(5, 2), (8, 2), (8, 16), (22, 16), (22, 19), (5, 19)]
    second = [(2, 5), (19, 5), (19, 22), (16, 22), (16, 8), (2, 8)]
    return polygon(second, l, INK, 1, join="miter") + polygon(first, a, INK, 1, join="miter")


# Colour and tone -----------------------------------------------------

def half_disc(cx, cy, r, left_fill, right_fill, stroke=INK):
    out = polygon(arc(cx, cy, r, 90, 270, 24), left_fill, None, 0)
    out += polygon(arc(cx, cy, r, -90, 90, 24), right_fill, None, 0)
    return out + circle(cx, cy, r, None, stroke, 1)


@icon("negative", "colour")
def negative(a, l):
    return half_disc(12, 12, 9.5, a, WHITE) + half_disc(12, 12, 4.5, WHITE, a)


@icon("grayscale", "colour")
def grayscale(a, l):
    out = rect(3, 5, 7.5, 19, a, None, 0)
    for i, grey in enumerate(GREYS):
        x = 7.5 + i * 3.5
        out += rect(x, 5, x + 3.5, 19, grey, None, 0)
    return out + rect(2.5, 4.5, 21.5, 19.5, None, INK)


def graph_frame():
    return rect(2.5, 2.5, 21.5, 21.5, WHITE, INK)


@icon("threshold", "colour")
def threshold(a, l):
    out = graph_frame() + rect(12.5, 5, 21, 21, l, None, 0)
    out += polyline([(3, 18.5), (12.5, 18.5), (12.5, 5.5), (21, 5.5)], a, 2.2, cap="butt")
    return out


@icon("gamma", "colour")
def gamma(a, l):
    out = graph_frame() + line(3, 21, 21, 3, "#aaaaaa", 1, dash=(1.5, 1.5))
    curve = [(3 + 18 * t, 21 - 18 * t ** 0.45) for t in (i / 24 for i in range(25))]
    return out + polyline(curve, a, 2.2)


@icon("lighten", "colour")
def lighten(a, l):
    out = ""
    for i in range(8):
        t = math.radians(i * 45)
        out += line(12 + 6.8 * math.cos(t), 12 + 6.8 * math.sin(t), 12 + 10 * math.cos(t), 12 + 10 * math.sin(t), a, 2)
    return out + circle(12, 12, 4.8, l, INK, 1.2)


@icon("darken", "colour")
def darken(a, l):
    # A crescent: the disc (11, 13, r 9) less the disc (16, 8, r 7.5).
    c1, r1, c2, r2 = (11, 13), 9, (16.5, 7.5), 7.5
    dx, dy = c2[0] - c1[0], c2[1] - c1[1]
    d = math.hypot(dx, dy)
    along = (r1 ** 2 - r2 ** 2 + d ** 2) / (2 * d)
    base = math.degrees(math.atan2(dy, dx))
    half1 = math.degrees(math.acos(along / r1))
    half2 = math.degrees(math.acos((d - along) / r2))
    outer = arc(c1[0], c1[1], r1, base + half1, base + 360 - half1, 40)
    inner = arc(c2[0], c2[1], r2, base + 180 + half2, base + 180 - half2, 30)
    return polygon(outer + inner, a, INK, 1)


@icon("more-contrast", "colour")
def more_contrast(a, l):
    return half_disc(10.5, 11.5, 8.5, INK, WHITE) + badge(17.5, 17.5, a, "+")


@icon("less-contrast", "colour")
def less_contrast(a, l):
    return half_disc(10.5, 11.5, 8.5, "#a584bd", l) + badge(17.5, 17.5, a, "-")


def saturation(a, label):
    return droplet(8.5, 9, 5.5, 1, a) + text(8.5, 22, label, 8, INK, SANS_CONDENSED_BOLD) + \
        thin_arrow(19, 12.5, 19, 2.5, INK, 1.6, 4)


@icon("saturation-hsl", "colour")
def saturation_hsl(a, l):
    return saturation(a, "HSL")


@icon("saturation-yuv", "colour")
def saturation_yuv(a, l):
    return saturation(a, "YUV")


@icon("less-saturation", "colour")
def less_saturation(a, l):
    return droplet(10, 13, 7, 2, "#c9b3d6") + badge(17.5, 17.5, a, "-")


def colour_grid(shades):
    """A square of cells shaded along its diagonal: few shades stand for few bits per pixel."""
    cells = 4 if len(shades) > 4 else 2
    size = 16 / cells
    out = ""
    for row in range(cells):
        for col in range(cells):
            shade = shades[round((row + col) / (2 * cells - 2) * (len(shades) - 1))] if cells > 2 else shades[row * 2 + col]
            out += rect(2 + col * size, 2 + row * size, 2 + (col + 1) * size, 2 + (row + 1) * size, shade, None, 0)
    return out + rect(1.5, 1.5, 18.5, 18.5, None, INK)


@icon("decrease-bpp", "colour")
def decrease_bpp(a, l):
    return colour_grid((WHITE, a, l, INK)) + badge(17.5, 17.5, a, "-")


@icon("increase-bpp", "colour")
def increase_bpp(a, l):
    return colour_grid((WHITE, l, "#c9a3dd", a, "#5e2c75", INK)) + badge(17.5, 17.5, a, "+")


@icon("palette", "colour")
def palette(a, l):
    blob = arc(12, 12, 10, 120, 400, 40) + [(14, 17.5), (13, 20.5)]
    out = polygon(blob, "#fbf6ee", INK, 1)
    out += circle(15.8, 17.6, 1.8, WHITE, INK, 1)
    for (x, y, colour) in ((7, 9, a), (11.5, 6, INK), (16.5, 7, "#c9a3dd"), (18.5, 11.5, "#5e2c75"), (6.5, 14, l)):
        out += circle(x, y, 2, colour, INK, 0.8)
    return out


@icon("colorize", "colour")
def colorize(a, l):
    out = rect(2.5, 4.5, 21.5, 19.5, WHITE, None, 0)
    out += polygon([(3, 19), (9, 10), (13, 15), (16, 12), (21, 19)], "#8c8c8c", None, 0)
    out += circle(16.5, 8.5, 2, "#8c8c8c", None, 0)
    out += polygon([(21, 5), (21, 19), (3, 19)], a, None, 0, opacity=0.7)
    return out + rect(2.5, 4.5, 21.5, 19.5, None, INK)


# Filters -------------------------------------------------------------

def fuzzy_dot(cx, cy, r, colour):
    return "".join(circle(cx, cy, r * (1 - i / 7), colour, None, 0, opacity=0.28) for i in range(6))


@icon("soften", "filter")
def soften(a, l):
    return fuzzy_dot(12, 12, 10, a)


@icon("gaussian", "filter")
def gaussian(a, l):
    curve = [(2 + i, 20 - 15 * math.exp(-((i - 10) / 4.2) ** 2 / 2)) for i in range(21)]
    out = polygon(curve + [(22, 20), (2, 20)], l, None, 0) + polyline(curve, a, 2)
    return out + line(1.5, 20.5, 22.5, 20.5, INK, 1, cap="butt") + line(12, 4, 12, 20, INK, 1, dash=(1, 1.5))


@icon("sharpen", "filter")
def sharpen(a, l):
    star = []
    for i in range(8):
        radius = 10.5 if i % 2 == 0 else 3
        t = math.radians(i * 45 - 90)
        star.append((12 + radius * math.cos(t), 12 + radius * math.sin(t)))
    return polygon(star, a, INK, 1, join="miter")


@icon("selective-blur", "filter")
def selective_blur(a, l):
    out = rect(2.5, 3.5, 12, 20.5, a, None, 0) + rect(12, 3.5, 21.5, 20.5, WHITE, None, 0)
    out += fuzzy_dot(7, 12, 4.5, WHITE) + fuzzy_dot(17, 12, 4.5, a)
    out += line(12, 3.5, 12, 20.5, INK, 1.2, cap="butt")
    return out + rect(2.5, 3.5, 21.5, 20.5, None, INK)


@icon("unsharp", "filter")
def unsharp(a, l):
    out = polyline([(2, 17), (10.5, 17), (13.5, 7), (22, 7)], "#999999", 1, dash=(1.5, 1.5))
    out += polyline([(2, 17), (8, 17), (10.5, 20.5), (13.5, 3.5), (16, 7), (22, 7)], a, 2.2)
    return out + line(1.5, 21.5, 22.5, 21.5, INK, 1, cap="butt")


def morphology(a, l, small_solid):
    outer, inner = (3.5, 20.5), (8.5, 15.5)
    if small_solid:
        out = rect(outer[0], outer[0], outer[1], outer[1], None, INK, 1, dash=(1.5, 1.5))
        out += rect(inner[0], inner[0], inner[1], inner[1], a, INK)
    else:
        out = rect(outer[0], outer[0], outer[1], outer[1], a, INK)
        out += rect(inner[0], inner[0], inner[1], inner[1], None, WHITE, 1.2, dash=(1.5, 1.5))
    arrow_colour = INK if small_solid else WHITE
    for (x0, y0, x1, y1) in ((12, 4, 12, 8.2), (12, 20, 12, 15.8), (4, 12, 8.2, 12), (20, 12, 15.8, 12)):
        if not small_solid:
            x0, y0, x1, y1 = x1 + (x1 - x0) * -0.05, y1 + (y1 - y0) * -0.05, x0, y0
        out += thin_arrow(x0, y0, x1, y1, arrow_colour, 1.3, 3)
    return out


@icon("erode", "filter")
def erode(a, l):
    return morphology(a, l, True)


@icon("dilate", "filter")
def dilate(a, l):
    return morphology(a, l, False)


# Paint tools ---------------------------------------------------------

@icon("move", "paint")
def move_hand(a, l):
    fingers = [(6.5, 4.5, 9.2, 14), (9.2, 2.5, 11.9, 13), (11.9, 3, 14.6, 13), (14.6, 5, 17.3, 14)]
    palm = [(6.5, 11), (17.3, 11), (17.3, 16), (15.5, 21), (8, 21), (4.5, 17), (1.8, 12.5),
            (2.6, 10.8), (4.3, 11.2), (6.5, 14)]
    shapes = [("poly", palm)] + [("finger", f) for f in fingers]
    out = ""
    for pass_fill, pass_stroke, width in ((INK, INK, 2), (l, None, 0)):
        for kind, shape in shapes:
            if kind == "poly":
                out += polygon(shape, pass_fill, pass_stroke, width)
            else:
                x0, y0, x1, y1 = shape
                out += rect(x0, y0, x1, y1, pass_fill, pass_stroke, width, radius=1.35, join="round")
    # Gaps between the fingers, from the lower of each pair of tips down to the palm.
    for left, right in zip(fingers, fingers[1:]):
        out += line(left[2], max(left[1], right[1]) + 1, left[2], 12.5, INK, 0.9, cap="butt")
    return out


@icon("select", "paint")
def select(a, l):
    return rect(3.5, 5.5, 20.5, 18.5, None, INK, 1) + rect(3.5, 5.5, 20.5, 18.5, None, a, 1, dash=(2, 2))


@icon("zoom-tool", "paint")
def zoom_tool(a, l):
    return magnifier(a, l, lens=WHITE)


@icon("tracker", "paint")
def tracker(a, l):
    out = rect(5.5, 5.5, 18.5, 18.5, None, INK, 1)
    for x in (5.5, 12, 18.5):
        for y in (5.5, 12, 18.5):
            if (x, y) != (12, 12):
                out += rect(x - 2, y - 2, x + 2, y + 2, a, INK, 1)
    return out


@icon("text", "paint")
def text_tool(a, l):
    out = text(1.5, 19, "A", 18, INK, SANS_BOLD)
    out += line(19.5, 4, 19.5, 20, a, 1.6, cap="butt")
    out += line(17, 3.5, 22, 3.5, a, 1.4, cap="butt") + line(17, 20.5, 22, 20.5, a, 1.4, cap="butt")
    return out


@icon("float-text", "paint")
def float_text(a, l):
    out = rect(2.5, 2.5, 21.5, 21.5, WHITE, INK, 1) + rect(2.5, 2.5, 21.5, 21.5, None, a, 1, dash=(2, 2))
    out += text(6, 19, "A", 15, "#bbbbbb", SANS_BOLD) + text(4.5, 17.5, "A", 15, a, SANS_BOLD)
    return out


@icon("flood-fill", "paint")
def flood_fill(a, l):
    # A pail tipped clockwise, paint running over its lower lip.
    centre = (9.5, 13)
    body = rotate([(3, 7), (16, 7), (14.5, 20), (4.5, 20)], 35, *centre)
    handle = rotate(arc(9.5, 7, 6.5, 180, 360, 12), 35, *centre)
    mouth = rotate([(x, 7 + (y - 7) * 0.3) for x, y in arc(9.5, 7, 6.5, 0, 360, 24)], 35, *centre)
    lip = body[1]
    out = polyline(handle, INK, 1.3)
    out += polygon(body, l, INK, 1)
    out += polygon(mouth, a, INK, 1)
    out += polygon([(lip[0] - 1.5, lip[1] - 1), (lip[0] + 2.5, lip[1] + 0.5), (lip[0] + 2.5, 16)], a, None, 0)
    out += line(lip[0] + 1.5, lip[1], lip[0] + 1.5, 16, a, 2.6)
    out += droplet(lip[0] + 1.5, 20.5, 2, 17, a)
    return out


def pencil_shape(a, l, angle, tip_x, tip_y, length, body=None, end=None):
    """A pencil with its tip at (tip_x, tip_y) and its body running off at `angle` degrees (135: up and right)."""
    half = 2.6
    shapes = [
        ([(4.5, -half), (length, -half), (length, half), (4.5, half)], body or a),
        ([(length, -half), (length + 3, -half), (length + 3, half), (length, half)], end or INK),
        ([(0, 0), (4.5, -half), (4.5, half)], "#f3d9b1"),
        ([(0, 0), (1.8, -half * 0.4), (1.8, half * 0.4)], INK),
    ]
    out = ""
    rad = math.radians(angle)
    for points, fill in shapes:
        placed = [(tip_x - x * math.cos(rad) + y * math.sin(rad), tip_y - x * math.sin(rad) - y * math.cos(rad))
                  for x, y in points]
        out += polygon(placed, fill, INK, 1)
    return out


@icon("pencil", "paint")
def pencil(a, l):
    return pencil_shape(a, l, 135, 3, 21, 16, end=l)


@icon("line", "paint")
def line_tool(a, l):
    out = line(5, 19, 19, 5, a, 2.4)
    return out + rect(2.5, 16.5, 6.5, 20.5, WHITE, INK) + rect(17.5, 3.5, 21.5, 7.5, WHITE, INK)


@icon("dash", "paint")
def dash_tool(a, l):
    return line(4, 20, 20, 4, a, 2.6, cap="butt", dash=(3.5, 2.5))


@icon("rectangle", "paint")
def rectangle_tool(a, l):
    return rect(4, 6, 20, 18, None, a, 2)


@icon("fill-rectangle", "paint")
def fill_rectangle(a, l):
    return rect(3.5, 5.5, 20.5, 18.5, a, INK, 1)


@icon("ellipse", "paint")
def ellipse_tool(a, l):
    return ellipse(12, 12, 9.5, 6, None, a, 2)


@icon("fill-ellipse", "paint")
def fill_ellipse(a, l):
    return ellipse(12, 12, 10, 6.5, a, INK, 1)


@icon("circle", "paint")
def circle_tool(a, l):
    return circle(12, 12, 9, None, a, 2) + line(12, 12, 18.4, 5.6, INK, 1) + circle(12, 12, 1.4, INK, None, 0)


@icon("pick", "paint")
def pick(a, l):
    rad = math.radians(-45)

    def place(points):
        return [(3 + x * math.cos(rad) - y * math.sin(rad), 21 + x * math.sin(rad) + y * math.cos(rad))
                for x, y in points]
    tube = place([(0, 0), (2.2, -1.6), (12, -1.6), (12, 1.6), (2.2, 1.6)])
    paint = place([(0, 0), (2.2, -1.6), (6, -1.6), (6, 1.6), (2.2, 1.6)])
    collar = place([(12, -3.2), (14, -3.2), (14, 3.2), (12, 3.2)])
    bulb_centre = place([(18, 0)])[0]
    out = polygon(tube, WHITE, INK, 1) + polygon(paint, a, None, 0) + polygon(tube, None, INK, 1)
    out += circle(bulb_centre[0], bulb_centre[1], 3.4, a, INK, 1)
    out += polygon(place([(13, -2.2), (17, -2.2), (17, 2.2), (13, 2.2)]), a, INK, 1)
    out += polygon(collar, "#888888", INK, 1)
    return out


@icon("width-1", "paint")
def width_1(a, l):
    return line(3, 12.5, 21, 12.5, a, 1, cap="butt")


@icon("width-5", "paint")
def width_5(a, l):
    return line(3, 12, 21, 12, a, 5, cap="butt")


# ---------------------------------------------------------------- rendering

def render(mvg, size, out_path, after=()):
    # Scale the 24-unit grid and move it half a pixel: ImageMagick puts pixel centres on integers.
    scale = size / 24
    program = f"viewbox 0 0 {size} {size}\naffine {scale},0,0,{scale},-0.5,-0.5\n" + mvg
    subprocess.run(["convert", "-size", f"{size}x{size}", "xc:none", "-draw", program, *after,
                    "-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{out_path}"], check=True)


def make_icons(icons_dir):
    os.makedirs(icons_dir, exist_ok=True)
    for name, (family, draw, after) in sorted(ICONS.items()):
        accent, light = FAMILIES[family]
        mvg = draw(accent, light)
        render(mvg, 24, os.path.join(icons_dir, f"{name}.png"), after)
        render(mvg, 48, os.path.join(icons_dir, f"{name}@2x.png"), after)


def make_background(path):
    # Noise blurred with wrap-around stays seamless when tiled; two scales give soft clouds and a fine grain.
    subprocess.run(["convert", "-seed", "4711", "-size", "128x128",
                    "(", "xc:", "+noise", "Random", "-virtual-pixel", "tile", "-blur", "0x10", "-auto-level", ")",
                    "(", "xc:", "+noise", "Random", "-virtual-pixel", "tile", "-blur", "0x0.8", "-auto-level", ")",
                    "-colorspace", "gray", "-compose", "blend", "-define", "compose:args=65", "-composite",
                    "-auto-level", "-colorspace", "sRGB", "-type", "TrueColor", "+level-colors", "#7b8088,#a3a8b0",
                    "-strip", "-quality", "92", path], check=True)


def make_app_icon(svg_path, png_path):
    subprocess.run(["convert", "-background", "none", "-density", "96", svg_path, "-resize", "64x64",
                    "-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{png_path}"], check=True)


def write_qrc(path):
    entries = []
    for name in sorted(ICONS):
        for file in (f"icons/{name}.png", f"icons/{name}@2x.png"):
            entries.append(f'    <file alias="{file}">{file}</file>')
    entries.append('    <file alias="ravlo.png">ravlo.png</file>')
    entries.append('    <file alias="background.jpg">background.jpg</file>')
    with open(path, "w") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
        f.write("\n".join(entries) + "\n</qresource>\n</RCC>\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    resources = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    make_icons(os.path.join(resources, "icons"))
    make_background(os.path.join(resources, "background.jpg"))
    make_app_icon(os.path.join(resources, "ravlo.svg"), os.path.join(resources, "ravlo.png"))
    write_qrc(os.path.join(resources, "ravlo.qrc"))


if __name__ == "__main__":
    main()
