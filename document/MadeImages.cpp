/*
 * Opens the images a command has made as new documents. openCommandOutputs takes one number from
 * the host for the whole batch, builds a title for each image from the command, its position and
 * the source's title, and passes each image on to a document of its own. The images are moved, so
 * the caller's vector is empty afterwards.
 */
#include "document/MadeImages.h"

#include <array>
#include <span>

#include "document/DocumentHost.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"

namespace ravlo {
namespace {

// What each made image is, in the order the kit makes them.
std::span<const char* const> channelNames(CommandId id) {
    // The arrays are static because the returned span only points at them.
    static constexpr std::array<const char*, 3> rgb{"Red Channel", "Green Channel", "Blue Channel"};
    static constexpr std::array<const char*, 3> hsl{"Hue Channel", "Saturation Channel", "Lightness Channel"};
    static constexpr std::array<const char*, 3> yuv{"Y Channel", "U Channel", "V Channel"};
    static constexpr std::array<const char*, 3> yiq{"Y Channel", "I Channel", "Q Channel"};
    static constexpr std::array<const char*, 3> xyz{"X Channel", "Y Channel", "Z Channel"};
    static constexpr std::array<const char*, 4> cmyk{"C Channel", "M Channel", "Y Channel", "K Channel"};
    static constexpr std::array<const char*, 1> alpha{"Alpha Channel"};
    static constexpr std::array<const char*, 1> mask{"Transparency mask"};
    switch (id) {
    case CommandId::SplitRgb: return rgb;
    case CommandId::SplitHsl: return hsl;
    case CommandId::SplitYuv: return yuv;
    case CommandId::SplitYiq: return yiq;
    case CommandId::SplitXyz: return xyz;
    case CommandId::SplitCmyk: return cmyk;
    case CommandId::AlphaSplit: return alpha;
    case CommandId::TransparencyMask: return mask;
    default: return {};
    }
}

}  // namespace

// Takes the image over in any case: if the host gives no document, the image is freed on return.
// The image is set before the views are told, so they redraw with the new one.
CRavloDoc* openMadeImage(DocumentHost& host, std::unique_ptr<kit::Image> image, const QString& title) {
    CRavloDoc* doc = host.newDocument();
    if (!doc) return nullptr;
    doc->ReplaceImage(std::move(image));
    doc->setTitle(title);
    doc->UpdateAllViews(kNewImageHint);
    doc->RefreshStatusBar();
    return doc;
}

// For SplitRgb, index 1, number 4 and source "a.png" this gives "Green Channel 4 from a.png". A
// command or index without a name falls back to "Image". The source goes in last, so a "%1" in a
// file name is not taken for a placeholder.
QString madeImageTitle(CommandId id, size_t index, int number, const QString& source) {
    const auto names = channelNames(id);
    const QString what = index < names.size() ? QString::fromLatin1(names[index]) : QStringLiteral("Image");
    return QStringLiteral("%1 %2 from %3").arg(what).arg(number).arg(source);
}

void openCommandOutputs(CRavloDoc& source, CommandId id, std::vector<std::unique_ptr<kit::Image>>& images) {
    DocumentHost& host = *source.host();
    QString from = source.title();
    // Drops the three-character mark at the end of the title, so "a.png * " is named as "a.png".
    if (from.endsWith(QLatin1String(" * "))) from.chop(3);
    // The counter goes up once for the whole command, and the new value names every image.
    const int number = host.takeNewDocumentNumber() + 1;
    for (size_t i = 0; i < images.size(); ++i)
        openMadeImage(host, std::move(images[i]), madeImageTitle(id, i, number, from));
    images.clear();
}

}  // namespace ravlo
