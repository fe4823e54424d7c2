// The values of the Options dialog: how images are saved (JPEG quality and coding, resolution,
// TIFF, GIF and PNG compression) and how camera raw files are decoded, with the mapping between
// stored codes and the dialog's choices. No window code here.
#pragma once

#include <cstdint>
#include <span>

namespace kit {
struct ExifInfo;
}

namespace ravlo {

struct SaveOptions {
    float jpegQuality = 90.0f;  // 0 ... 100
    int32_t xDpi = 96;          // 0 ... 10000
    uint32_t yDpi = 96;         // 0 ... 10000
    uint32_t tiff = 0;          // TIFF compression tag value, 0 automatic
    uint32_t gif = 0;           // 0 LZW, 1 none, 2 RLE
    uint32_t png = 0;           // 0 not interlaced, 1 interlaced
    uint32_t jpeg = 0;          // bits: 0x10 progressive, 0x08 optimize, 0x1000 4:2:2, 0x2000 4:4:4
    uint32_t raw = 0;           // 0 linear, 1 VNG, 2 PPG, 3 AHD interpolation
    const kit::ExifInfo* exif = nullptr;  // the camera record of the image's file, if any
};

// Each group of choices lists its codes in the order of its radio buttons; a stored code
// picks its button, and any code the group does not know picks the first.
std::span<const uint32_t> tiffCodes();  // 0, 1, 2, 4, 32773, 7, 5
int tiffChoice(uint32_t code);          // 3 (group 3 fax) shows as "Fax"
int plainChoice(uint32_t code, int count);  // GIF, PNG and RAW: the code itself when in range

// JPEG: baseline or progressive, optimize, and the sub-sampling (0 4:1:1, 1 4:2:2, 2 4:4:4).
struct JpegChoice {
    bool progressive = false;
    bool optimize = false;
    int subsampling = 0;
};
JpegChoice jpegChoice(uint32_t options);
// The options of a choice; bits of the previous value that the dialog does not show are dropped.
uint32_t jpegOptions(const JpegChoice& choice);

}  // namespace ravlo
