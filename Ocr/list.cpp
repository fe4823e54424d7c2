/*
 * Keeps data pointers in a chain of malloc'ed nodes between two sentinels that live inside the
 * list itself, so linking and unlinking need no special case at the ends. list_setup must run
 * first, because it ties the sentinels together. Insertions end in insert_before, and lookups
 * compare pointers in a linear scan through list_find_node. Open walks share the current array,
 * indexed by level, which insertion consults and removal adjusts. The functions that return int
 * give 0 for success and 1 for failure.
 */
#include "Ocr/list.h"

#include <cstdlib>

#include "Ocr/diag.h"
#include "Ocr/progress.h"

// Overwrites the links without freeing anything, so a filled list must go through list_clear
// instead. Level -1 means that no walk is open.
void list_setup(ocr_list* l) {
    l->start.next = &l->stop;
    l->start.previous = nullptr;
    l->start.data = nullptr;
    l->stop.previous = &l->start;
    l->stop.next = nullptr;
    l->stop.data = nullptr;
    l->current = nullptr;
    l->n = 0;
    l->level = -1;
}

// The node at must not be the start sentinel, whose previous is null.
static int insert_before(ocr_list* l, list_node* at, void* data) {
    list_node* node = (list_node*)malloc(sizeof(list_node));
    if (!node) return 1;
    node->data = data;
    node->next = at;
    node->previous = at->previous;
    at->previous->next = node;
    at->previous = node;
    l->n++;
    return 0;
}

int list_append(ocr_list* l, void* data) {
    if (!l || !data) return 1;
    return insert_before(l, &l->stop, data);
}

int list_ins(ocr_list* l, void* before, void* data) {
    if (!l || !data) return 1;
    // An empty list takes the datum even when before is given but cannot be found.
    if (!before || l->n == 0) return insert_before(l, &l->stop, data);
    // Walks insert before the datum they visit: their cursor finds it without a search.
    for (int i = l->level; i >= 0; i--)
        if (l->current[i] != &l->stop && l->current[i] != &l->start && l->current[i]->data == before)
            return insert_before(l, l->current[i], data);
    list_node* at = list_find_node(l, before);
    if (!at) return 1;
    return insert_before(l, at, data);
}

list_node* list_find_node(ocr_list* l, void* data) {
    if (!l || !data) return nullptr;
    for (list_node* node = l->start.next; node != &l->stop; node = node->next)
        if (node->data == data) return node;
    return nullptr;
}

// With duplicates, the first matching node goes. The datum itself is left to the caller.
int list_remove(ocr_list* l, void* data) {
    list_node* node = list_find_node(l, data);
    if (!node) return 1;
    // Must precede the unlinking and free, or an open cursor would point to freed memory. Removing
    // the first node parks the cursor on the start sentinel, from which the walk's step reaches
    // the new first node.
    for (int i = 0; i <= l->level; i++)
        if (l->current[i] == node) l->current[i] = node->previous;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    free(node);
    l->n--;
    return 0;
}

void list_clear(ocr_list* l) {
    if (!l) return;
    list_node* node = l->start.next;
    while (node && node != &l->stop) {
        list_node* next = node->next;
        free(node);
        node = next;
    }
    // Drops all open cursors, so clearing must not happen inside a walk.
    free(l->current);
    list_setup(l);
}

void list_clear_all(ocr_list* l, void (*free_datum)(void*)) {
    if (!l) return;
    for (list_node* node = l->start.next; node != &l->stop; node = node->next)
        if (free_datum && node->data) free_datum(node->data);
    list_clear(l);
}

int list_enter_level(ocr_list* l) {
    // Level -1 needs one slot and level 0 needs two, hence the 2. If realloc fails, the old array
    // and level stay valid for the outer walks.
    list_node** grown = (list_node**)realloc(l->current, sizeof(list_node*) * (l->level + 2));
    if (!grown) {
        diag(" realloc failed! abort\n");
        return 1;
    }
    l->current = grown;
    l->level++;
    l->current[l->level] = l->start.next;
    return 0;
}

// for_each_data gets here after a break too, but a return out of its body skips this call and
// leaves the level open.
void list_leave_level(ocr_list* l) {
    if (l->level < 0) return;
    l->level--;
    if (l->level < 0) {
        free(l->current);
        l->current = nullptr;
    }
}

void* list_next_of(ocr_list* l, void* data) {
    list_node* node = list_find_node(l, data);
    return node && node->next != &l->stop ? node->next->data : nullptr;
}

void* list_prev_of(ocr_list* l, void* data) {
    list_node* node = list_find_node(l, data);
    return node && node->previous != &l->start ? node->previous->data : nullptr;
}

// Bottom-up merge sort of the node array, then relinking; stable like the bubble sort.
void list_sort(ocr_list* l, int (*compare)(const void*, const void*)) {
    if (!l || l->n < 2) return;
    const int n = l->n;
    list_node** a = (list_node**)malloc(sizeof(list_node*) * n);
    list_node** b = (list_node**)malloc(sizeof(list_node*) * n);
    if (!a || !b) {
        free(a);
        free(b);
        diag("malloc failed!\n");
        return;
    }
    int i = 0;
    for (list_node* node = l->start.next; node != &l->stop; node = node->next) a[i++] = node;
    progress_counter* pc = progress_counter_new("list_sort", n);
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clipped to n: with n = 5, width = 2 and lo = 4, mid and hi are 5, so
            // the lone last node is just copied.
            int mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
            int p = lo, q = mid, k = lo;
            while (p < mid && q < hi) b[k++] = compare(a[p]->data, a[q]->data) > 0 ? a[q++] : a[p++];
            while (p < mid) b[k++] = a[p++];
            while (q < hi) b[k++] = a[q++];
        }
        // After the swap a holds the newest order and b is scratch for the next pass.
        list_node** t = a;
        a = b;
        b = t;
        progress_step(width < n / 2 ? 2 * width : n, pc);
    }
    // The links change only after the merging is done, and the nodes keep their addresses, so open
    // cursors stay on their data.
    list_node* previous = &l->start;
    for (i = 0; i < n; i++) {
        previous->next = a[i];
        a[i]->previous = previous;
        previous = a[i];
    }
    previous->next = &l->stop;
    l->stop.previous = previous;
    progress_counter_free(pc);
    free(a);
    free(b);
}
