#include "kit/codecs/Codec.h"
#include "kit/codecs/Formats.h"
#include "kit/codecs/PendingFormats.h"

namespace kit {

const std::vector<const Codec*>& allCodecs() {
    // Formats with a strong signature first, loose ones (PNM's two letters, TGA's plausible
    // header, WBMP's bare numbers, JBIG's plausible fields) last.
    static const std::vector<const Codec*> codecs = {
        &pngCodec(), &jpegCodec(), &gifCodec(),  &mngCodec(),  &bmpCodec(),  &tiffCodec(), &jp2Codec(),
        &jpcCodec(), &webpCodec(), &heifCodec(), &avifCodec(), &jxlCodec(),  &icoCodec(),  &rasCodec(),
        &pgxCodec(), &emfCodec(), &wmfCodec(), &pcxCodec(),  &pnmCodec(),  &tgaCodec(),  &wbmpCodec(), &jbigCodec(), &rawCodec(),
    };
    return codecs;
}

const Codec* findCodec(uint32_t type) {
    for (const Codec* codec : allCodecs())
        if (codec->type() == type) return codec;
    return nullptr;
}

const std::vector<FormatDeclaration>& allDeclarations() {
    static const std::vector<FormatDeclaration> declarations = [] {
        // One declaration per type: a format read by two codecs (WMF, EMF) is declared by the first.
        std::vector<FormatDeclaration> all;
        auto declared = [&](uint32_t type) {
            for (const FormatDeclaration& d : all)
                if (d.type == type) return true;
            return false;
        };
        for (const Codec* codec : allCodecs())
            if (!declared(codec->type())) all.push_back(codec->declaration());
        for (const FormatDeclaration& pending : pendingDeclarations())
            if (!declared(pending.type)) all.push_back(pending);
        return all;
    }();
    return declarations;
}

}  // namespace kit
