// The codec of each format the kit reads and writes.
#pragma once

#include "kit/codecs/Codec.h"

namespace kit {

const Codec& bmpCodec();
const Codec& pngCodec();
const Codec& jpegCodec();
const Codec& gifCodec();
const Codec& tiffCodec();
const Codec& pnmCodec();
const Codec& tgaCodec();
const Codec& icoCodec();
const Codec& jp2Codec();
const Codec& jpcCodec();
const Codec& pcxCodec();
const Codec& webpCodec();
const Codec& wbmpCodec();
const Codec& rasCodec();
const Codec& pgxCodec();
const Codec& heifCodec();
const Codec& avifCodec();
const Codec& jxlCodec();
const Codec& jbigCodec();
const Codec& rawCodec();
const Codec& mngCodec();
const Codec& emfCodec();
const Codec& wmfCodec();

// The one table row of both metafile readers, EMF and WMF.
const FormatDeclaration& metafileDeclaration();

// An enhanced metafile pasted from the clipboard takes its bounds' device units divided by 2.54
// as its size and is drawn scaled into that picture.
bool pastedMetafileSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);
bool decodeMetafileAtSize(const uint8_t* data, size_t size, uint32_t width, uint32_t height, Image& image);

}  // namespace kit
