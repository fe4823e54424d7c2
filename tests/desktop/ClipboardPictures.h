// Pictures for the clipboard tests, made the same way in every process that takes part, and a
// comparison of everything a copy must keep.
#pragma once

#include <QString>
#include <cstring>

#include "kit/Image.h"

namespace ravlo::test {

// An 8-bit picture with its own palette, a transparent index, an alpha ramp and a selection
// that covers columns 2..6 and rows 1..3 (kit rows).
inline kit::Image richPicture() {
    kit::Image image(9, 6, 8);
    for (uint32_t i = 0; i < 256; ++i) image.setPaletteColor(i, kit::Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 9; ++x) image.setPixelIndex(int32_t(x), int32_t(y), uint8_t(y * 9 + x));
    image.setTransIndex(3);
    image.alphaCreate();
    for (uint32_t i = 0; i < 54; ++i) image.alphaPlane()[i] = uint8_t(i * 4);
    image.selectionCreate();
    for (uint32_t y = 1; y <= 3; ++y)
        for (uint32_t x = 2; x <= 6; ++x) image.selectionMask()[y * 9 + x] = 255;
    image.updateSelectionBox();
    image.setXDpi(150);
    return image;
}

// Empty when the two pictures agree in size, depth, palette, pixels, alpha, selection,
// transparency and resolution; else what differs.
inline QString pictureDifference(const kit::Image& a, const kit::Image& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.bpp() != b.bpp())
        return QStringLiteral("size %1x%2x%3 against %4x%5x%6")
            .arg(a.width()).arg(a.height()).arg(a.bpp()).arg(b.width()).arg(b.height()).arg(b.bpp());
    if (a.numColors() != b.numColors() ||
        (a.numColors() > 0 && std::memcmp(a.palette(), b.palette(), a.numColors() * sizeof(kit::Rgb)) != 0))
        return QStringLiteral("palette");
    if (std::memcmp(a.bits(), b.bits(), a.imageSize()) != 0) return QStringLiteral("pixels");
    const size_t plane = size_t(a.width()) * a.height();
    if (a.hasAlpha() != b.hasAlpha() || (a.hasAlpha() && std::memcmp(a.alphaPlane(), b.alphaPlane(), plane) != 0))
        return QStringLiteral("alpha");
    if (a.hasSelection() != b.hasSelection() ||
        (a.hasSelection() && std::memcmp(a.selectionMask(), b.selectionMask(), plane) != 0))
        return QStringLiteral("selection");
    if (a.transIndex() != b.transIndex()) return QStringLiteral("transparent index");
    if (a.xDpi() != b.xDpi()) return QStringLiteral("resolution");
    return {};
}

}  // namespace ravlo::test
