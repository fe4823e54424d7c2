// The clipboard's pictures. Copy offers the picture to every program (a BMP file and a PNG)
// and, when it carries more than plain pixels, the image dump for other copies of Ravlo.
// Paste reads the dump first, then the pictures other programs offer.
#pragma once

#include <QString>
#include <memory>

#include "kit/Image.h"

class QMimeData;

namespace ravlo {

// The private format: the image dump byte for byte.
inline constexpr char kRavloImageMime[] = "application/x-ravlo-image";
inline constexpr char kBmpMime[] = "image/bmp";
inline constexpr char kPngMime[] = "image/png";
inline constexpr char kEmfMime[] = "image/emf";

// What Copy puts on the clipboard: the selection's bounding box when there is a selection,
// else the whole image. Null (and `error` set) when the picture cannot be made.
std::unique_ptr<kit::Image> copySource(const kit::Image& image, QString& error);
// The clipboard data of a picture: image/bmp and image/png always, the dump when the picture
// has an alpha plane, a selection or a transparent index.
std::unique_ptr<QMimeData> clipboardData(const kit::Image& picture);
// The picture of clipboard data, trying the dump, BMP, PNG, an enhanced metafile (drawn at its
// bounds' size, see kit::pastedMetafileSize), a Windows metafile and then any other image type
// the kit reads. False when none of them gives an image.
bool readClipboardPicture(const QMimeData* data, kit::Image& out);
// Whether the data offers a picture Paste can read.
bool offersPicture(const QMimeData* data);

// The system clipboard: puts the picture of `image` on it (messages through `error`); reads it.
bool copyToClipboard(const kit::Image& image, QString& error);
bool readClipboard(kit::Image& out);
// Whether the system clipboard offers a picture; kept up to date as the clipboard changes,
// so the commands' idle update does not ask the clipboard's owner each time.
bool clipboardOffersPicture();

}  // namespace ravlo
