// Reed-Solomon correction of Data Matrix blocks: the check codewords agree with the reference
// writer's, and damaged blocks come back whole up to half the check count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Ocr/barcode/reed_solomon.h"

namespace {

// A 10x10 symbol holding "123456" (three digit pairs): its data and check codewords as the
// reference writer lists them.
const std::vector<uint8_t> kData = {142, 164, 186};
const std::vector<uint8_t> kCheck = {114, 25, 5, 88, 102};

TEST(ReedSolomonTest, CheckCodewordsMatchTheReferenceWriter) {
    std::vector<uint8_t> check(kCheck.size());
    reed_solomon_encode(kData.data(), (int)kData.size(), check.data(), (int)check.size());
    EXPECT_EQ(check, kCheck);
}

TEST(ReedSolomonTest, CorrectsUpToHalfTheCheckCountAndRefusesMore) {
    std::mt19937 random(7);
    struct Case {
        int data, check;
    } cases[] = {{3, 5}, {12, 12}, {62, 36}, {156, 62}};
    for (const Case& c : cases) {
        std::vector<uint8_t> block(c.data + c.check);
        for (int i = 0; i < c.data; i++) block[i] = (uint8_t)random();
        reed_solomon_encode(block.data(), c.data, block.data() + c.data, c.check);
        const std::vector<uint8_t> whole = block;
        std::vector<uint8_t> copy = block;
        EXPECT_EQ(reed_solomon_correct(copy.data(), (int)copy.size(), c.check), 0);
        for (int errors = 1; errors <= c.check / 2; errors++) {
            SCOPED_TRACE(std::to_string(c.data) + "+" + std::to_string(c.check) + " errors " + std::to_string(errors));
            copy = whole;
            std::vector<int> positions(copy.size());
            for (size_t i = 0; i < positions.size(); i++) positions[i] = (int)i;
            std::shuffle(positions.begin(), positions.end(), random);
            for (int e = 0; e < errors; e++) copy[positions[e]] ^= (uint8_t)(1 + random() % 255);
            EXPECT_EQ(reed_solomon_correct(copy.data(), (int)copy.size(), c.check), errors);
            EXPECT_EQ(copy, whole);
        }
    }
    // Far too many errors: refused, or at worst "corrected" into another codeword, never a crash.
    std::vector<uint8_t> noise(20);
    for (auto& b : noise) b = (uint8_t)random();
    const int result = reed_solomon_correct(noise.data(), (int)noise.size(), 12);
    EXPECT_TRUE(result == -1 || result <= 6);
    EXPECT_EQ(reed_solomon_correct(noise.data(), 300, 12), -1);  // longer than the field allows
}

}  // namespace
