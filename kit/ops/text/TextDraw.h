// Drawing text into an image with a font found by fontconfig and rendered by FreeType.
#pragma once

#include <cstdint>

#include "kit/Image.h"
#include "kit/TextInfo.h"

namespace kit {

// Draws the record's text (lines split at line feeds) in its font and colour. Coordinates are
// top-down (y = 0 is the top row): the block's top edge is at y and its left edge, centre or
// right edge at x for alignment to left, centred or to right; a block that would start left
// of column 0 starts at 0. Lines are aligned within the block the same way. With `opaque` a
// box behind the block is filled with the background colour, its corners rounded by
// roundRadius percent of the block's height: an opacity of 0, or 1 and above, gives a solid
// box; between them each box pixel becomes old × opacity + background × (1 − opacity). With
// `smooth` glyph edges are anti-aliased. Indexed images become 24-bit; the alpha plane and
// the selection are not touched. The font: the face name, weight (700 and above bold) and
// italic flag are matched by fontconfig; the height in pixels is -font.height (character
// height) or font.height (cell height), 16 when 0. Fails with "DrawText: no font" when no
// font can be opened.
bool drawText(Image& image, int32_t x, int32_t y, const TextInfo& info);

// The size in pixels of the block drawText would draw; false when no font can be opened.
bool measureText(const TextInfo& info, uint32_t& width, uint32_t& height);

}  // namespace kit
