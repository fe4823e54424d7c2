// A kit image as a Qt image (32-bit ARGB, alpha from the alpha plane), for the few places that
// hand whole pictures to Qt: printing, the file dialog's preview, the client background.
#pragma once

#include <QImage>

#include "kit/Image.h"

namespace ravlo {

QImage toQImage(const kit::Image& image);

}  // namespace ravlo
