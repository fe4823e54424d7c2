// Glyph size rules of the engine: how big a glyph must be before a test may read a shape from
// it, the sizes at which a fraction of the glyph becomes a whole pixel, and the least sizes of
// boxes, lines and zones on the page.
//
// Common rules:
// - Sizes are those of the glyph's box, dx columns by dy rows.
// - A floor is the least box in which a family's tests can read the detail they look for (a gap
//   between strokes, a bar, the wall of a hole). In a smaller box that detail is a pixel or less,
//   which noise and the threshold change at will, so the family's tests stay silent.
// - Floors are stated in pixels at the type sizes the tests are tuned on: x-heights up to
//   kTunedXHeight. On a line with a larger x-height a floor grows in proportion, so that a
//   fragment of a large glyph is not read as a whole small one; below it the pixels hold.
// - The detail sizes (kFineRows, kBarRows, kEighthRows, kNarrowCols, ...) do not grow: they say
//   from which size a fraction of the glyph is at least a whole pixel, whatever the type size.
// - The page sizes hold before any line is known, so they are pixels only.
#pragma once

// Least columns and rows of a box in which a family's tests read its shape.
struct glyph_floor {
    int cols, rows;
};

// The largest x-height the floors are tuned on (150 dpi 9 pt to 300 dpi 16 pt type).
constexpr int kTunedXHeight = 40;

// Rows from the x-height line (m2) to the base line (m3); 0 where they are not known.
constexpr int line_x_height(int m2, int m3) {
    return m2 > 0 && m3 > m2 ? m3 - m2 + 1 : 0;
}

// A floor's side on a line of the given x-height (0: the line is not known): the pixels up to
// kTunedXHeight, in proportion above it.
constexpr int grown_floor(int pixels, int x_height) {
    return x_height > kTunedXHeight ? pixels * x_height / kTunedXHeight : pixels;
}

// Floors of the letter families and symbols. A side of 1 is not checked.
constexpr glyph_floor kSpeckFloor{3, 3};         // a dot, or a ring with room for an opening: • c
constexpr glyph_floor kDottedStemFloor{1, 4};    // a stem under a dot: i
constexpr glyph_floor kArmFloor{2, 4};           // a stem with an arm: r
constexpr glyph_floor kTwoStrokeFloor{3, 4};     // two strokes with a gap between: a d e h n o s u v x z
constexpr glyph_floor kCornerFloor{4, 4};        // strokes meeting in a corner or a centre: a < > *
constexpr glyph_floor kArchesFloor{5, 4};        // three stems under arches: m
constexpr glyph_floor kZigzagFloor{6, 4};        // four strokes in a zigzag: w
constexpr glyph_floor kBarOnStemFloor{3, 5};     // a bar over a stem: T 7
constexpr glyph_floor kNarrowPartFloor{3, 6};    // a stem with a narrow part beside it: b f j y 0 /
constexpr glyph_floor kStemPartsFloor{4, 6};     // a stem with bars, arms or a bowl: A D E F H J K L N R p q
constexpr glyph_floor kWideStemsFloor{5, 6};     // more strokes across than two, or a bowl with a tail: M Q
constexpr glyph_floor kDescenderFloor{3, 7};     // a body with a tail below: g µ
constexpr glyph_floor kStackedFloor{4, 7};       // three parts over each other: B 2 3 4 5 6 8 9
constexpr glyph_floor kWideStackedFloor{5, 7};   // three bars or a bowl and a bar, wide: G €
constexpr glyph_floor kTallBodyFloor{4, 8};      // a body with a part above or below it: k ß ¢ ç ?
constexpr glyph_floor kWideTallFloor{5, 8};      // a wide body with a part inside: G &
constexpr glyph_floor kThinTallFloor{2, 8};      // a thin stroke or curve, tall: ( ) | ! the slash of %
constexpr glyph_floor kBracketFloor{3, 8};       // a stem with short bars or a point on it: [ ] { }
constexpr glyph_floor kTallStackFloor{4, 10};    // two bowls over each other: §
constexpr glyph_floor kCrossedTallFloor{5, 10};  // an S crossed by a stroke: $
constexpr glyph_floor kCrossedFloor{5, 5};       // a stroke across another or across a ring: + Ø
constexpr glyph_floor kGridFloor{6, 6};          // a grid or two rings with a stroke: # %
constexpr glyph_floor kWideOpenFloor{6, 7};      // a ring open below with feet: Ω
constexpr glyph_floor kLigatureFloor{7, 5};      // two small letters joined: æ
constexpr glyph_floor kWideCapitalFloor{7, 7};   // two capitals joined, a ring in a ring: Æ @
constexpr glyph_floor kDoubleStemFloor{7, 10};   // two tall stems with hooks and a bar: ﬀ
constexpr glyph_floor kMarkedLetterFloor{1, 5};  // a letter, a gap and a mark over it: é ü

// Floors of the punctuation. A side of 1 is not checked.
constexpr glyph_floor kDashFloor{3, 1};      // a bar longer than a dot: - _ =
constexpr glyph_floor kTwoBarsFloor{3, 3};   // two bars with a gap between: =
constexpr glyph_floor kTwoDotsFloor{1, 3};   // two dots with a gap between: :
constexpr glyph_floor kDotCommaFloor{2, 6};  // a dot over a comma: ;
constexpr glyph_floor kTwoMarksFloor{5, 1};  // two marks side by side: " (narrower: ')
constexpr glyph_floor kHighMarkFloor{1, 2};  // a mark high on the line: ~ ^
constexpr glyph_floor kWaveFloor{4, 1};      // a wave, up and down: ~
constexpr glyph_floor kPeakFloor{3, 1};      // two slopes meeting: ^

// Detail sizes: the glyph size from which a fraction of it is a whole row or column, or from
// which a detail stands out from noise. They do not grow with the type.
constexpr int kFineRows = 16;               // a sixteenth of the height is a row: stroke ends, serifs, spurs
constexpr int kBarRows = 13;                // an eighth is more than a row and a half: bars and arms apart
constexpr int kEighthRows = 8;              // an eighth of the height is a row: the ends of a bowl or a stem
constexpr int kSlantRows = 7;               // a sixth down is clear of the top row: a v's arms slant apart
constexpr int kNarrowCols = 8;              // an eighth of the width is a column: curves and gaps inside
constexpr int kQuarterCols = 4;             // a quarter of the width is a column: the left curve of an e
constexpr int kWholeBarRows = 12;           // an e's bar is a whole row across, not broken by the threshold
constexpr int kSplitEndRows = 10;           // a t's top or foot split in two is a serif, not another shape
constexpr int kSerifBandRows = 19;          // the band from a sixth to a fifth down is clear of a top serif
constexpr int kFootBarRows = 5;             // rows over a two-row bar at the foot to tell it from a hook
constexpr int kThickBarRows = 3;            // a bar with an inside row, read apart from its edges
constexpr int kCommaTailRows = 6;           // a comma's tail is read a row above its tip
constexpr int kTinyMarkRows = 2;            // a mark one column wide and this short is a mere speck
constexpr int kArmReachCols = 5;            // an r's arm reaches clearly past an eighth of the width
constexpr int kBowTieCols = 10;             // narrower, a bow level with its neighbour rows still counts
constexpr int kTwoHolesCols = 6;            // narrower, a second hole beside a bowl is a closed gap
constexpr int kWideFootCols = 15;           // from here a v's point is narrower than half of it
constexpr glyph_floor kEyeCountSize{5, 6};  // the columns through an e's eye and bar are counted
constexpr glyph_floor kSTailSize{6, 8};     // an s's lower stroke over half the width is no s
// How far the edge of a straight stroke may wander from row to row (antialiasing, threshold).
constexpr int kEdgeJitter = 1;

// Page sizes, before the lines are known.
constexpr int kWalledSide = 3;              // wall, inside, wall: a smaller box holds no hole
constexpr long kSpeckHoleArea = 40;         // in a larger box a one-pixel hole is a speck of noise
constexpr glyph_floor kCountedGlyph{4, 6};  // the average glyph size counts boxes this wide or tall
constexpr int kCountedGlyphRows = 3;        // ... and never a box shorter than this (a dash, a rule)
constexpr int kLeastLineRows = 4;  // a window or typical glyph height with fewer rows holds no text line
constexpr int kLineStartRows = 5;  // the box that starts a line is taller than a speck
constexpr glyph_floor kLeastZone{5, 7};  // a zone smaller than this holds no glyph
constexpr long kPictureArea = 20000;     // a box of this many pixels or more is a picture, not a glyph
constexpr int kSlantBandRows = 8;        // an ink band with fewer rows is too short to measure a slant
