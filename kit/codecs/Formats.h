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

}  // namespace kit
