// Recognition candidates of a box: codes and strings with their certainty, best first.
#include <cstdlib>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/output/output.h"

namespace {

bool count_is_sane(const char_box* b) { return b->num_ac >= 0 && b->num_ac <= kCandidateSlots; }

// Closes the gap by moving the later candidates down, then clears the vacated last slot so that no
// string pointer is held twice. b->c is left alone; the callers insert a replacement next, which
// sets it again if it comes first.
void remove_candidate(char_box* b, int i) {
    free(b->alt_strings[i]);
    for (int j = i; j < b->num_ac - 1; j++) {
        b->alt_codes[j] = b->alt_codes[j + 1];
        b->alt_weights[j] = b->alt_weights[j + 1];
        b->alt_strings[j] = b->alt_strings[j + 1];
    }
    b->num_ac--;
    b->alt_codes[b->num_ac] = 0;
    b->alt_weights[b->num_ac] = 0;
    b->alt_strings[b->num_ac] = nullptr;
}

// Inserts before the first candidate of smaller weight; the ninth falls off when full.
// Takes ownership of text.
void insert_candidate(char_box* b, int code, char* text, int weight) {
    // An equal weight stays ahead of the newcomer: with 98, 95, 90 in the list, a new 95 goes to
    // index 2.
    int at = 0;
    while (at < b->num_ac && b->alt_weights[at] >= weight) at++;
    if (at >= kMaxCandidates) {
        free(text);
        return;
    }
    // Making room first keeps the shift below within kMaxCandidates entries; at is at most the
    // last index here.
    if (b->num_ac == kMaxCandidates) remove_candidate(b, kMaxCandidates - 1);
    for (int j = b->num_ac; j > at; j--) {
        b->alt_codes[j] = b->alt_codes[j - 1];
        b->alt_weights[j] = b->alt_weights[j - 1];
        b->alt_strings[j] = b->alt_strings[j - 1];
    }
    b->alt_codes[at] = (uint16_t)code;
    b->alt_weights[at] = weight;
    b->alt_strings[at] = text;
    b->num_ac++;
    // b->c mirrors the best candidate. A string is inserted with code 0, so b->c becomes 0 when a
    // string leads.
    if (at == 0) b->c = (uint16_t)code;
}

const char* char_filter(const ocr_job* job) {
    return job ? job->options.char_filter : nullptr;
}

}  // namespace

// Walks all slots rather than num_ac of them, so it works even when the count is damaged. b->c and
// b->mod keep their values.
void clear_candidates(char_box* b) {
    for (int i = 0; i < kCandidateSlots; i++) {
        free(b->alt_strings[i]);
        b->alt_strings[i] = nullptr;
        b->alt_codes[i] = 0;
        b->alt_weights[i] = 0;
    }
    b->num_ac = 0;
}

// Adds one character code to the box, composed with the box's accent, and keeps the list sorted
// and free of duplicate codes. A box with an impossible count is emptied first and then still
// receives the new candidate.
void setac(const ocr_job* job, char_box* b, int code, int weight) {
    if (!b) {
        diag("\nDBG: This is a bad call to setac()!");
        return;
    }
    if (!count_is_sane(b)) {
        diag("\nDBG: This is a bad call to setac()!");
        if (diag_verbose() & 6) dump_box(job, b);
        b->num_ac = kCandidateSlots;  // free every slot
        clear_candidates(b);
    }
    if (code == 0 || code == UNKNOWN) {
        diag("\nDBG: setac(0) makes no sense!");
        return;
    }
    const char* filter = char_filter(job);
    // The filter is asked about the base letter, before the accent is composed onto it.
    if (filter && !char_filter_allows(filter, code)) return;
    if (b->mod != 0 && b->mod != 32) {
        const int composed = compose(code, b->mod);
        if (composed == code && (diag_verbose() & 7))
            diag("\nDBG setac(%s): compose was useless @ %d %d", code_to_text(code, FMT_ASCII), b->x0, b->y0);
        code = composed;
    }
    // A code already listed keeps its higher weight. With 'l' at 80, a new 70 changes nothing,
    // while a new 90 removes the old entry and inserts again, so the order by weight holds.
    for (int i = 0; i < b->num_ac; i++)
        if (!b->alt_strings[i] && b->alt_codes[i] == code) {
            if (b->alt_weights[i] >= weight) return;
            remove_candidate(b, i);
            break;
        }
    insert_candidate(b, code, nullptr, weight);
}

void setas(const ocr_job* job, char_box* b, const char* text, int weight) {
    if (!b || !count_is_sane(b)) {
        diag("\nDBG: There is something wrong with setas()!");
        if (!b) return;
        b->num_ac = kCandidateSlots;
        clear_candidates(b);
    }
    if (!text) {
        diag("\nDBG: setas(NULL) makes no sense!");
        return;
    }
    if (!text[0]) {
        diag("\nDBG: setas(\"\") makes no sense! x= %d %d", b->x0, b->y0);
        return;
    }
    const char* filter = char_filter(job);
    // Only a string of a single ASCII byte is checked against the filter; longer text goes in
    // unchecked.
    if (filter && text[1] == 0 && (unsigned char)text[0] < 128 && !char_filter_allows(filter, text[0])) return;
    for (int i = 0; i < b->num_ac; i++)
        if (b->alt_strings[i] && strcmp(b->alt_strings[i], text) == 0) {
            if (b->alt_weights[i] >= weight) return;
            remove_candidate(b, i);
            break;
        }
    // The box owns its strings and releases them with free, so it needs a heap copy of the
    // caller's text.
    char* copy = strdup(text);
    if (!copy) {
        diag("malloc failed!\n");
        return;
    }
    insert_candidate(b, 0, copy, weight);
}

// Returns the weight of a plain code, or 0 when it is not a candidate. String candidates are
// passed over, since their code slot holds 0.
int testac(char_box* b, int code) {
    if (!count_is_sane(b)) {
        diag("\n#DEBUG: There is something wrong with testac()!");
        b->num_ac = kCandidateSlots;
        clear_candidates(b);
        return 0;
    }
    for (int i = 0; i < b->num_ac; i++)
        if (!b->alt_strings[i] && b->alt_codes[i] == code) return b->alt_weights[i];
    return 0;
}

bool char_filter_allows(const char* filter, int code) {
    if (!filter) return true;
    // A single '-' in the filter may be a range mark, so the character itself has to be written as
    // "--".
    if (code == '-') return strstr(filter, "--") != nullptr;
    if (strstr(filter, code_to_text(code, FMT_UTF8))) return true;
    const size_t n = strlen(filter);
    // A dash with another character on both sides spans a range of byte values: "0-9" admits '7'.
    // The loop bounds leave out a dash at either end of the filter.
    for (size_t i = 1; i + 1 < n; i++)
        if (filter[i] == '-' && filter[i - 1] != '-' && filter[i + 1] != '-' &&
            (unsigned char)filter[i - 1] <= code && code <= (unsigned char)filter[i + 1])
            return true;
    return false;
}
