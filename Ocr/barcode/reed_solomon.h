// Reed-Solomon error correction over GF(256) with the field polynomial 0x12D and the check
// roots alpha^1 .. alpha^n, as Data Matrix ECC200 symbols carry it.
#pragma once

#include <cstdint>

// Corrects in place one block of `length` codewords (first codeword = highest power) whose
// last `check_count` codewords are the check codewords. Returns the number of codewords
// corrected (0 for a clean block), or -1 when the errors are beyond repair.
int reed_solomon_correct(uint8_t* block, int length, int check_count);

// The check codewords of `data` (data_count codewords) into check (check_count codewords).
void reed_solomon_encode(const uint8_t* data, int data_count, uint8_t* check, int check_count);
