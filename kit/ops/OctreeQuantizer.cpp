/*
 * Each pixel walks down the tree by one bit of red, green and blue per level, and its channels are
 * added to the sums of the leaf it reaches. scan() and scanDib() check their source and hand its
 * rows to scanRows(), which calls reduce() whenever the leaves exceed the limit. Nodes folded away
 * go to a free list that newNode() empties before it touches a chunk. buildPalette() reads the
 * finished tree without changing it, so it comes after the scans, and several scans add up in the
 * same tree.
 */
#include "kit/ops/OctreeQuantizer.h"

#include "kit/PackedIndex.h"

#include <algorithm>
#include <cstring>

namespace kit {

// Sums are 64-bit: a leaf may gather all pixels of a very large image.
struct OctreeQuantizer::Node {
    // Set at creation for the deepest level, or later by reduce(). Once set it stays, so later
    // colours under this node stop here.
    bool isLeaf;
    uint32_t pixelCount;
    uint64_t redSum, greenSum, blueSum, alphaSum;
    Node* children[8];
    // Links the inner nodes of one level in reducible_, or the unused nodes in freeList_. A node
    // is in at most one of these lists, so one field serves both.
    Node* nextReducible;
};

struct OctreeQuantizer::Leaf {
    uint64_t count, red, green, blue, alpha;
};

namespace {

constexpr size_t kChunkNodes = 4096;

// Rounds half up: a sum of 5 over a count of 2 gives 2.5 + 0.5 = 3. The count must not be zero,
// which buildPalette() tests before calling.
uint8_t average(uint64_t sum, uint64_t count) {
    return static_cast<uint8_t>(std::min(255.0, double(sum) / double(count) + 0.5));
}

}  // namespace

// The tree keeps at least 16 leaves even when fewer colours are wanted: for maxColors 4 it holds
// up to 16, and buildPalette() merges them into 4.
OctreeQuantizer::OctreeQuantizer(uint32_t maxColors, uint32_t colorBits)
    : maxLeaves_(std::max<uint32_t>(maxColors, 16)),
      outputColors_(maxColors),
      colorBits_(colorBits > 7 ? 8 : colorBits) {}

OctreeQuantizer::~OctreeQuantizer() = default;  // the chunks own every node

OctreeQuantizer::Node* OctreeQuantizer::newNode(uint32_t level) {
    Node* node;
    if (freeList_) {
        node = freeList_;
        freeList_ = node->nextReducible;
    } else {
        // A full chunk stays where it is, because the tree points into it. Growing chunks_ moves
        // only the owning pointers, not the nodes.
        if (chunks_.empty() || chunkUsed_ == kChunkNodes) {
            chunks_.emplace_back(new Node[kChunkNodes]);
            chunkUsed_ = 0;
        }
        node = &chunks_.back()[chunkUsed_++];
    }
    // A reused node still holds old sums and its free list link, so it is cleared here, after that
    // link has been read.
    std::memset(static_cast<void*>(node), 0, sizeof(Node));
    if (level == colorBits_) {
        node->isLeaf = true;
        ++leafCount_;
    } else {
        // Pushed at the front, so reduce() takes the newest node of a level first.
        node->nextReducible = reducible_[level];
        reducible_[level] = node;
    }
    return node;
}

// Creates the missing nodes on the way down. The loop ends because newNode() makes a leaf at level
// colorBits_, at most 8, so the shift below never drops under 0. Alpha is summed but does not
// choose the path.
void OctreeQuantizer::addColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Node** slot = &root_;
    for (uint32_t level = 0;; ++level) {
        if (!*slot) *slot = newNode(level);
        Node* node = *slot;
        if (node->isLeaf) {
            ++node->pixelCount;
            node->redSum += r;
            node->greenSum += g;
            node->blueSum += b;
            node->alphaSum += a;
            return;
        }
        const int shift = 7 - int(level);
        // For red 200, green 100, blue 50 the top bits are 1, 0, 0, giving child 4; the next bits
        // 1, 1, 0 give child 6.
        const int index = ((r >> shift) & 1) << 2 | ((g >> shift) & 1) << 1 | ((b >> shift) & 1);
        slot = &node->children[index];
    }
}

void OctreeQuantizer::freeChildren(Node* node) {
    for (Node*& child : node->children) {
        if (!child) continue;
        freeChildren(child);
        child->nextReducible = freeList_;
        freeList_ = child;
        child = nullptr;
    }
}

// Folds one inner node of the deepest level that has one into a leaf. As no deeper inner node
// exists, its children are all leaves; freeing an inner node instead would leave a dangling entry
// in reducible_.
void OctreeQuantizer::reduce() {
    int level = int(colorBits_) - 1;
    while (level > 0 && !reducible_[level]) --level;
    Node* node = reducible_[level];
    if (!node) return;
    reducible_[level] = node->nextReducible;
    uint32_t children = 0;
    node->pixelCount = 0;
    node->redSum = node->greenSum = node->blueSum = node->alphaSum = 0;
    for (Node* child : node->children) {
        if (!child) continue;
        ++children;
        node->pixelCount += child->pixelCount;
        node->redSum += child->redSum;
        node->greenSum += child->greenSum;
        node->blueSum += child->blueSum;
        node->alphaSum += child->alphaSum;
    }
    // Only after the sums are taken, since this clears the child pointers.
    freeChildren(node);
    node->isLeaf = true;
    // Three leaves folded into one lower the count by 2. A single child lowers it by 0, which is
    // why scanRows() reduces in a loop. There is at least one child, as addColor() adds one right
    // after creating an inner node.
    leafCount_ -= children - 1;
}

bool OctreeQuantizer::scanRows(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bpp,
                               const Rgb* palette, uint32_t paletteSize) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
    const size_t rowBytes = ((size_t(width) * bpp + 31) / 32) * 4;
    auto addIndexed = [&](uint32_t index) {
        // An index past the palette counts as a default Rgb instead of reading beyond the array.
        const Rgb c = index < paletteSize ? palette[index] : Rgb{};
        addColor(c.red, c.green, c.blue, c.reserved);
    };
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + y * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            switch (bpp) {
                case 24: addColor(row[3 * x + 2], row[3 * x + 1], row[3 * x], 0); break;
                default: addIndexed(kit::indexAt(row, bpp, x)); break;
            }
            while (leafCount_ > maxLeaves_) reduce();
        }
    }
    return true;
}

bool OctreeQuantizer::scan(const Image& image) {
    const uint32_t bpp = image.bpp();
    if (!image.isValid() || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)) return false;
    return scanRows(image.bits(), image.width(), image.height(), bpp, image.palette(), image.numColors());
}

// Fields are read byte by byte as little-endian, so dib needs no alignment. A negative height,
// which marks rows stored top down, is refused.
bool OctreeQuantizer::scanDib(const uint8_t* dib, size_t size) {
    if (!dib || size < 40) return false;
    auto u32 = [dib](size_t at) {
        return uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8 | uint32_t(dib[at + 2]) << 16 | uint32_t(dib[at + 3]) << 24;
    };
    const int32_t width = int32_t(u32(4));
    const int32_t height = int32_t(u32(8));
    const uint32_t bpp = uint32_t(dib[14]) | uint32_t(dib[15]) << 8;
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) || width <= 0 || height <= 0) return false;
    const uint64_t colours = u32(32);
    // In 64 bits the largest width and height cannot overflow the size check. A 2 x 2 bitmap of 24
    // bits without palette has 8-byte rows and needs 40 + 16 = 56 bytes.
    const uint64_t rowBytes = ((uint64_t(width) * bpp + 31) / 32) * 4;
    const uint64_t pixelsAt = 40 + 4 * colours;
    if (colours > 256 || pixelsAt + rowBytes * uint64_t(height) > size) return false;
    std::vector<Rgb> palette(colours);
    for (size_t i = 0; i < colours; ++i) {
        const uint8_t* p = dib + 40 + 4 * i;
        palette[i] = Rgb{p[0], p[1], p[2], p[3]};
    }
    return scanRows(dib + pixelsAt, uint32_t(width), uint32_t(height), bpp, palette.data(), uint32_t(colours));
}

// Visits children in index order, so leaves next to each other in the list tend to be close in
// colour; buildPalette() relies on this when it merges runs.
void OctreeQuantizer::collectLeaves(const Node* node, std::vector<Leaf>& out) const {
    if (!node) return;
    if (node->isLeaf) {
        out.push_back(Leaf{node->pixelCount, node->redSum, node->greenSum, node->blueSum, node->alphaSum});
        return;
    }
    for (const Node* child : node->children) collectLeaves(child, out);
}

// Never writes more than outputColors_ entries, so the caller's array needs room for that many. An
// empty tree writes nothing and returns 0.
uint32_t OctreeQuantizer::buildPalette(Rgb* palette) const {
    std::vector<Leaf> leaves;
    collectLeaves(root_, leaves);
    auto entry = [](uint64_t count, uint64_t r, uint64_t g, uint64_t b, uint64_t a) {
        return Rgb{average(b, count), average(g, count), average(r, count), average(a, count)};
    };
    if (outputColors_ > 15 || outputColors_ >= leaves.size()) {
        const size_t n = std::min<size_t>(leaves.size(), std::max<uint32_t>(outputColors_, 16));
        for (size_t i = 0; i < n; ++i) {
            const Leaf& l = leaves[i];
            palette[i] = l.count ? entry(l.count, l.red, l.green, l.blue, l.alpha) : Rgb{};
        }
        return uint32_t(n);
    }
    // Fewer entries than leaves: merge runs of neighbouring leaves, weighted by their pixels.
    const size_t leafCount = leaves.size();
    for (uint32_t k = 0; k < outputColors_; ++k) {
        // Ten leaves for 4 entries split into runs 0-1, 2-4, 5-6 and 7-9. No run is empty, because
        // there are more leaves than entries here.
        const size_t first = size_t(k) * leafCount / outputColors_;
        const size_t last = size_t(k + 1) * leafCount / outputColors_;
        uint64_t count = 0, r = 0, g = 0, b = 0, a = 0;
        for (size_t i = first; i < last; ++i) {
            const Leaf& l = leaves[i];
            count += l.count;
            if (!l.count) continue;
            // Each leaf enters with its own average colour times its pixel count.
            r += uint64_t(average(l.red, l.count)) * l.count;
            g += uint64_t(average(l.green, l.count)) * l.count;
            b += uint64_t(average(l.blue, l.count)) * l.count;
            a += uint64_t(average(l.alpha, l.count)) * l.count;
        }
        palette[k] = count ? entry(count, r, g, b, a) : Rgb{};
    }
    return outputColors_;
}

}  // namespace kit
