// A doubly linked list of untyped data with two sentinels and nestable iteration cursors.
// The list owns its nodes, not its data. Removing the datum under an open cursor moves the
// cursor back one node, so a walk can remove what it visits and go on with the next datum.
#pragma once

struct list_node {
    list_node* next = nullptr;
    list_node* previous = nullptr;
    void* data = nullptr;
};

struct ocr_list {
    list_node start;
    list_node stop;
    list_node** current = nullptr;  // one cursor per open iteration level
    int n = 0;
    int level = -1;
};

void list_setup(ocr_list* l);
int list_append(ocr_list* l, void* data);
int list_ins(ocr_list* l, void* before, void* data);
list_node* list_find_node(ocr_list* l, void* data);
int list_remove(ocr_list* l, void* data);
void list_clear(ocr_list* l);
void list_clear_all(ocr_list* l, void (*free_datum)(void*));
int list_enter_level(ocr_list* l);
void list_leave_level(ocr_list* l);
void* list_next_of(ocr_list* l, void* data);
void* list_prev_of(ocr_list* l, void* data);
// Stable sort: the result equals a bubble sort that swaps while compare(a, b) > 0.
void list_sort(ocr_list* l, int (*compare)(const void*, const void*));

// Walks a list with a cursor of its own level; `var` is the datum cast to `type*`.
// The body may remove the current datum with list_remove.
#define for_each_data(l, type, var)                                                        \
    for (int for_each_ok_ = !list_enter_level(l); for_each_ok_; for_each_ok_ = 0, list_leave_level(l)) \
        for (type* var; (l)->current[(l)->level] != &(l)->stop &&                          \
                        ((var = (type*)(l)->current[(l)->level]->data), 1);                \
             (l)->current[(l)->level] = (l)->current[(l)->level]->next)
