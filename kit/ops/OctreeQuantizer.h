// Reduces the colours of a bitmap to a palette by building an octree of its colours and merging
// the deepest branches until few enough leaves remain. Also counts distinct colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/Image.h"

namespace kit {

class OctreeQuantizer {
public:
    // maxColors: palette size wanted; colorBits: tree depth 0..8 (larger becomes 8).
    OctreeQuantizer(uint32_t maxColors, uint32_t colorBits);
    OctreeQuantizer(const OctreeQuantizer&) = delete;
    OctreeQuantizer& operator=(const OctreeQuantizer&) = delete;
    ~OctreeQuantizer();

    // Adds every pixel of a packed device-independent bitmap (40-byte header, palette, rows).
    // False, with nothing added, unless it has 1, 4, 8 or 24 bits per pixel and is complete.
    bool scanDib(const uint8_t* dib, size_t size);
    // The same over an image's own storage.
    bool scan(const Image& image);
    // Writes up to the requested number of entries (blue, green, red, alpha); returns how many.
    uint32_t buildPalette(Rgb* palette) const;
    uint32_t colorCount() const { return leafCount_; }

private:
    struct Node;
    struct Leaf;
    Node* newNode(uint32_t level);
    void addColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void reduce();
    void freeChildren(Node* node);
    void collectLeaves(const Node* node, std::vector<Leaf>& out) const;
    bool scanRows(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bpp, const Rgb* palette,
                  uint32_t paletteSize);

    Node* root_ = nullptr;
    uint32_t leafCount_ = 0;
    Node* reducible_[9] = {};
    uint32_t maxLeaves_;
    uint32_t outputColors_;
    uint32_t colorBits_;
    // Nodes come from chunks and freed ones are reused: the tree allocates once per new colour.
    std::vector<std::unique_ptr<Node[]>> chunks_;
    size_t chunkUsed_ = 0;
    Node* freeList_ = nullptr;
};

}  // namespace kit
