/*
 * Copies a kit image into a 32-bit QImage, turning its bottom-up rows into Qt's top-down ones;
 * 24-bit images without alpha are read straight from their rows.
 */
#include "view/QtImage.h"

namespace ravlo {

QImage toQImage(const kit::Image& image) {
    const int w = int(image.width()), h = int(image.height());
    QImage out(w, h, image.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return out;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const int row = h - 1 - y;
        if (image.bpp() == 24 && !image.hasAlpha()) {
            const uint8_t* p = image.row(uint32_t(row));
            for (int x = 0; x < w; ++x, p += 3)
                line[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            continue;
        }
        for (int x = 0; x < w; ++x) {
            kit::Rgb c = image.pixelColor(x, row, true);
            line[x] = (uint32_t(c.reserved) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
        }
    }
    return out;
}

}  // namespace ravlo
