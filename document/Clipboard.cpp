/*
 * Turns an image into clipboard data and back. Copying goes through copySource, which cuts a copy
 * down to the selection, then clipboardData, which writes it in several formats, and last the
 * system clipboard, which takes the result over. Pasting tries the formats one by one until one
 * gives an image. Whether there is something to paste is answered from a remembered flag that is
 * refreshed on each change signal.
 */
#include "document/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <vector>

#include "kit/ImageDump.h"
#include "kit/codecs/Formats.h"
#include "kit/ops/Geometry.h"

namespace ravlo {
namespace {

// Makes a deep copy, so the vector may go away afterwards.
QByteArray toByteArray(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The device-independent bitmap behind a 14-byte BMP file header.
QByteArray bmpFile(const kit::Image& picture) {
    const size_t dib = picture.dibSize();
    std::vector<uint8_t> file(14 + dib);
    // The vector starts zeroed, so the header bytes not set below, 6 to 9, stay 0 as the BMP
    // format wants.
    const uint32_t size = uint32_t(file.size());
    // The pixels follow the 14-byte file header, a 40-byte info header and 4 bytes per palette
    // entry: 54 without a palette, 14 + 40 + 1024 = 1078 with 256 colours.
    const uint32_t pixelsAt = uint32_t(14 + 40 + 4 * picture.numColors());
    // Writes the lowest byte first whatever the machine's byte order: 1078 (0x436) becomes 36 04
    // 00 00.
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, pixelsAt);
    picture.writeDib(file.data() + 14);
    return toByteArray(file);
}

// Index 0 is a real transparent colour, so only a negative index counts as none.
bool carriesMoreThanPixels(const kit::Image& picture) {
    return picture.hasAlpha() || picture.hasSelection() || picture.transIndex() >= 0;
}

// Decodes into a local image and moves it out only on success, so a failed try leaves `out` as it
// was for the next format.
bool decodeAs(const QByteArray& bytes, uint32_t type, kit::Image& out) {
    if (bytes.isEmpty()) return false;
    kit::Image decoded;
    if (!decoded.decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), type)) return false;
    out = std::move(decoded);
    return true;
}

// An enhanced metafile is drawn at its bounds' size in hundredths of a centimetre.
bool decodePastedMetafile(const QByteArray& bytes, kit::Image& out) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    uint32_t width = 0, height = 0;
    if (!kit::pastedMetafileSize(data, size_t(bytes.size()), width, height)) return false;
    kit::Image decoded;
    if (!kit::decodeMetafileAtSize(data, size_t(bytes.size()), width, height, decoded)) return false;
    out = std::move(decoded);
    return true;
}

bool isEnhancedMetafile(const QString& format) {
    return format == QLatin1String(kEmfMime) || format == QLatin1String("image/x-emf");
}

// Picture types in the order they are tried after the dump: the lossless ones first, then the
// metafiles, then whatever else is offered.
QStringList pictureFormats(const QMimeData* data) {
    // The fixed types are listed whether offered or not; readClipboardPicture skips the absent
    // ones with hasFormat. Offered image types not yet in the list follow in the order the source
    // gives them.
    QStringList formats{QString::fromLatin1(kBmpMime), QString::fromLatin1(kPngMime), QString::fromLatin1(kEmfMime),
                        QStringLiteral("image/x-emf"), QStringLiteral("image/wmf"), QStringLiteral("image/x-wmf")};
    for (const QString& format : data->formats())
        if (format.startsWith(QLatin1String("image/")) && !formats.contains(format)) formats.append(format);
    return formats;
}

// Enhanced metafiles do not come through here, as readClipboardPicture sends them to
// decodePastedMetafile first.
uint32_t typeOfFormat(const QString& format) {
    if (format == QLatin1String(kBmpMime)) return kit::kTypeBmp;
    if (format == QLatin1String(kPngMime)) return kit::kTypePng;
    if (format == QLatin1String("image/wmf") || format == QLatin1String("image/x-wmf")) return kit::kTypeWmf;
    return kit::kTypeUnknown;  // found by its contents
}

// Remembers whether the clipboard offers a picture, refreshed when its contents change.
class ClipboardWatch {
public:
    // The connection captures `this`, so the object must live as long as the clipboard can signal;
    // clipboardOffersPicture keeps it in a static. The first refresh covers what was on the
    // clipboard before the connection.
    ClipboardWatch() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        refresh();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [this] { refresh(); });
    }
    bool offers() const { return m_offers; }

private:
    void refresh() { m_offers = offersPicture(QGuiApplication::clipboard()->mimeData()); }
    bool m_offers = false;
};

}  // namespace

std::unique_ptr<kit::Image> copySource(const kit::Image& image, QString& error) {
    auto source = std::make_unique<kit::Image>(image);
    if (image.hasSelection()) {
        const kit::Rect box = image.selectionBox();
        // Rows count upwards here, so top is the larger value. An empty box skips the crop, and
        // the whole image is copied.
        if (box.right > box.left && box.top > box.bottom && !kit::crop(*source, box)) {
            error = QString::fromUtf8(source->lastError());
            return nullptr;
        }
    }
    source->frames().clear();  // the shown frame only
    return source;
}

// An invalid picture gives an empty data object, not null. A failed PNG encoding only leaves that
// format out, since the BMP is already set.
std::unique_ptr<QMimeData> clipboardData(const kit::Image& picture) {
    auto data = std::make_unique<QMimeData>();
    if (!picture.isValid()) return data;
    data->setData(QString::fromLatin1(kBmpMime), bmpFile(picture));
    kit::Image forPng(picture);
    std::vector<uint8_t> png;
    if (forPng.encode(png, kit::kTypePng)) data->setData(QString::fromLatin1(kPngMime), toByteArray(png));
    if (carriesMoreThanPixels(picture)) {
        std::vector<uint8_t> dump(kit::imageDumpSize(picture));
        // The dump is offered only if the bytes written match the size computed beforehand, so a
        // partial one never gets onto the clipboard.
        if (!dump.empty() && kit::writeImageDump(picture, dump.data(), dump.size()) == dump.size())
            data->setData(QString::fromLatin1(kRavloImageMime), toByteArray(dump));
    }
    return data;
}

bool readClipboardPicture(const QMimeData* data, kit::Image& out) {
    if (!data) return false;
    const QByteArray dump = data->data(QString::fromLatin1(kRavloImageMime));
    if (!dump.isEmpty()) {
        kit::Image image;
        // A result of 0 means the dump could not be read. That does not end the paste: the
        // ordinary picture formats below still get their turn.
        if (kit::readImageDump(reinterpret_cast<const uint8_t*>(dump.constData()), size_t(dump.size()), image) != 0 &&
            image.isValid()) {
            out = std::move(image);
            return true;
        }
    }
    for (const QString& format : pictureFormats(data))
        if (data->hasFormat(format) && (isEnhancedMetafile(format) ? decodePastedMetafile(data->data(format), out)
                                                                   : decodeAs(data->data(format), typeOfFormat(format), out)))
            return true;
    return false;
}

// Looks at format names only and decodes nothing, so it is cheap, but a true here does not promise
// that readClipboardPicture succeeds.
bool offersPicture(const QMimeData* data) {
    if (!data) return false;
    for (const QString& format : data->formats())
        if (format == QLatin1String(kRavloImageMime) || format.startsWith(QLatin1String("image/"))) return true;
    return false;
}

bool copyToClipboard(const kit::Image& image, QString& error) {
    std::unique_ptr<kit::Image> picture = copySource(image, error);
    if (!picture) return false;
    std::unique_ptr<QMimeData> data = clipboardData(*picture);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the data, hence the release.
    clipboard->setMimeData(data.release());
    // Where the clipboard has an owner (X11), a refusal shows as not owning it afterwards.
    if (clipboard->supportsSelection() && !clipboard->ownsClipboard()) {
        error = QStringLiteral("Unable to set DIB clipboard data");
        return false;
    }
    return true;
}

bool readClipboard(kit::Image& out) { return readClipboardPicture(QGuiApplication::clipboard()->mimeData(), out); }

bool clipboardOffersPicture() {
    // Created on the first call, which must come after the QGuiApplication exists because the
    // constructor uses its clipboard.
    static ClipboardWatch watch;
    return watch.offers();
}

}  // namespace ravlo
