// Reed-Solomon decoding: syndromes, the error locator by Berlekamp-Massey, its roots by a
// Chien search and the error values by Forney's formula.
#include "Ocr/barcode/reed_solomon.h"

#include <cstring>

namespace {

struct galois_field {
    uint8_t exp[512];
    int log[256];
    galois_field() {
        int x = 1;
        for (int i = 0; i < 255; i++) {
            exp[i] = (uint8_t)x;
            log[x] = i;
            x <<= 1;
            if (x & 0x100) x ^= 0x12D;
        }
        for (int i = 255; i < 512; i++) exp[i] = exp[i - 255];
        log[0] = 0;  // never used: zero has no logarithm
    }
    uint8_t mul(int a, int b) const { return a && b ? exp[log[a] + log[b]] : 0; }
    uint8_t div(int a, int b) const { return a ? exp[(log[a] + 255 - log[b]) % 255] : 0; }
    uint8_t power(int e) const { return exp[((e % 255) + 255) % 255]; }
};

const galois_field& field() {
    static const galois_field f;
    return f;
}

constexpr int kMaxCheck = 255;

}  // namespace

int reed_solomon_correct(uint8_t* block, int length, int check_count) {
    const galois_field& gf = field();
    if (length <= 0 || length > 255 || check_count <= 0 || check_count >= length || check_count > kMaxCheck) return -1;
    // Syndromes S_j = r(alpha^j), j = 1 .. check_count.
    uint8_t syndrome[kMaxCheck];
    bool clean = true;
    for (int j = 0; j < check_count; j++) {
        const uint8_t root = gf.power(j + 1);
        uint8_t s = 0;
        for (int i = 0; i < length; i++) s = gf.mul(s, root) ^ block[i];
        syndrome[j] = s;
        clean = clean && s == 0;
    }
    if (clean) return 0;

    // Berlekamp-Massey: the error locator lambda (lambda[0] = 1).
    uint8_t lambda[kMaxCheck + 1] = {1}, prev[kMaxCheck + 1] = {1}, temp[kMaxCheck + 1];
    int errors = 0, shift = 1;
    uint8_t prev_discrepancy = 1;
    for (int n = 0; n < check_count; n++) {
        uint8_t d = syndrome[n];
        for (int i = 1; i <= errors; i++) d ^= gf.mul(lambda[i], syndrome[n - i]);
        if (d == 0) {
            shift++;
            continue;
        }
        const uint8_t scale = gf.div(d, prev_discrepancy);
        if (2 * errors <= n) {
            memcpy(temp, lambda, sizeof lambda);
            for (int i = 0; i + shift <= check_count; i++) lambda[i + shift] ^= gf.mul(scale, prev[i]);
            errors = n + 1 - errors;
            memcpy(prev, temp, sizeof prev);
            prev_discrepancy = d;
            shift = 1;
        } else {
            for (int i = 0; i + shift <= check_count; i++) lambda[i + shift] ^= gf.mul(scale, prev[i]);
            shift++;
        }
    }
    if (2 * errors > check_count) return -1;

    // Error evaluator omega = S(x) lambda(x) mod x^check_count.
    uint8_t omega[kMaxCheck] = {};
    for (int i = 0; i < check_count; i++)
        for (int k = 0; k <= i && k <= errors; k++) omega[i] ^= gf.mul(lambda[k], syndrome[i - k]);

    // Chien search over the block's positions; degree d is codeword length - 1 - d.
    int found = 0;
    for (int d = 0; d < length; d++) {
        const uint8_t x_inv = gf.power(-d);
        uint8_t value = 0, xp = 1;
        for (int i = 0; i <= errors; i++) {
            value ^= gf.mul(lambda[i], xp);
            xp = gf.mul(xp, x_inv);
        }
        if (value) continue;
        // Forney: e = omega(X^-1) / lambda'(X^-1) for the first root alpha^1.
        uint8_t num = 0, den = 0;
        xp = 1;
        for (int i = 0; i < check_count; i++) {
            num ^= gf.mul(omega[i], xp);
            xp = gf.mul(xp, x_inv);
        }
        xp = 1;  // lambda' has the odd terms of lambda, one power lower
        for (int i = 1; i <= errors; i += 2) {
            den ^= gf.mul(lambda[i], xp);
            xp = gf.mul(xp, gf.mul(x_inv, x_inv));
        }
        if (!den) return -1;
        block[length - 1 - d] ^= gf.div(num, den);
        found++;
    }
    return found == errors ? found : -1;
}

void reed_solomon_encode(const uint8_t* data, int data_count, uint8_t* check, int check_count) {
    const galois_field& gf = field();
    // Generator (x - alpha^1) ... (x - alpha^n), highest power first with a leading 1.
    uint8_t gen[kMaxCheck + 1] = {1};
    for (int k = 1; k <= check_count; k++) {
        const uint8_t root = gf.power(k);
        for (int i = k; i > 0; i--) gen[i] = gen[i] ^ gf.mul(gen[i - 1], root);
        // gen[0] stays 1
    }
    memset(check, 0, check_count);
    for (int i = 0; i < data_count; i++) {
        const uint8_t factor = data[i] ^ check[0];
        memmove(check, check + 1, check_count - 1);
        check[check_count - 1] = 0;
        for (int k = 0; k < check_count; k++) check[k] ^= gf.mul(gen[k + 1], factor);
    }
}
