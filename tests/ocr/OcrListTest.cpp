// The engine's list: insertion, removal under open cursors, nesting and sorting.
#include <gtest/gtest.h>

#include <vector>

#include "Ocr/list.h"

namespace {

// Exercises ocr_list, a doubly linked list that holds pointers to data owned by the caller. The
// tests change the list directly or from inside for_each_data walks, then read it back through
// contents, which is itself such a walk. Open walks share the list's level and current fields, so
// the tests also check that these return to their resting values.
std::vector<int> contents(ocr_list* l) {
    std::vector<int> v;
    for_each_data(l, int, p) v.push_back(*p);
    return v;
}

struct ListFixture : ::testing::Test {
    ocr_list list;
    int values[6] = {0, 1, 2, 3, 4, 5};
    void SetUp() override {
        list_setup(&list);
        // The reference matters: the list keeps the address, and a copied loop variable would
        // leave six pointers to a dead local.
        for (int& v : values) list_append(&list, &v);
    }
    void TearDown() override { list_clear(&list); }
};

TEST_F(ListFixture, InsertFindNeighboursAndFailures) {
    int extra = 9;
    EXPECT_EQ(list_ins(&list, &values[2], &extra), 0);
    EXPECT_EQ(contents(&list), (std::vector<int>{0, 1, 9, 2, 3, 4, 5}));
    EXPECT_EQ(list_prev_of(&list, &values[2]), &extra);
    EXPECT_EQ(list_next_of(&list, &values[1]), &extra);
    EXPECT_EQ(list_prev_of(&list, &values[0]), nullptr);
    EXPECT_EQ(list_next_of(&list, &values[5]), nullptr);
    int stranger = 7;
    EXPECT_EQ(list_ins(&list, &stranger, &extra), 1);  // datum to insert before is not in the list
    EXPECT_EQ(list_remove(&list, &stranger), 1);
    EXPECT_EQ(list_append(nullptr, &extra), 1);
    EXPECT_EQ(list_ins(&list, nullptr, &stranger), 0);  // no datum given: appended
    EXPECT_EQ(contents(&list).back(), 7);
    // Six values plus extra and stranger; the calls that failed with 1 must not have changed the
    // count.
    EXPECT_EQ(list.n, 8);
}

TEST_F(ListFixture, RemovingTheVisitedDatumVisitsTheNextOneOnce) {
    std::vector<int> visited;
    for_each_data(&list, int, p) {
        visited.push_back(*p);
        // Two neighbours go in a row, so the cursor must step on correctly from a datum that is
        // already gone, twice running.
        if (*p == 2 || *p == 3) list_remove(&list, p);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(contents(&list), (std::vector<int>{0, 1, 4, 5}));
    // Level -1 means no walk is open; a walk over the whole list has to close itself.
    EXPECT_EQ(list.level, -1);
    EXPECT_EQ(list.current, nullptr);
}

TEST_F(ListFixture, NestedWalksKeepTheirOwnCursors) {
    int pairs = 0;
    for_each_data(&list, int, a) {
        for_each_data(&list, int, b) {
            if (*b == 4 && *a == 1) list_remove(&list, b);  // the inner walk removes a later datum
            pairs++;
        }
        // The inner walk ran at level 1 and has closed, leaving the outer one at level 0.
        EXPECT_EQ(list.level, 0);
    }
    // 6 data in the first outer round (0), then 6 for 1 (4 removed while visited), then 5 each for 2, 3, 5.
    EXPECT_EQ(pairs, 6 + 6 + 5 + 5 + 5);
    EXPECT_EQ(contents(&list), (std::vector<int>{0, 1, 2, 3, 5}));
}

struct Keyed {
    int key, id;
};

int by_key(const void* a, const void* b) { return ((const Keyed*)a)->key - ((const Keyed*)b)->key; }

TEST(OcrList, SortIsStableAndRelinksBothWays) {
    std::vector<Keyed> items;
    // Keys repeat after 11 items, so ids 0, 11 and 22 all get key 0 and their order shows whether
    // the sort is stable.
    for (int i = 0; i < 200; i++) items.push_back({(i * 37) % 11, i});
    ocr_list l;
    list_setup(&l);
    for (auto& k : items) list_append(&l, &k);
    list_sort(&l, by_key);
    std::vector<Keyed> expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    int i = 0;
    for_each_data(&l, Keyed, k) {
        // Comparing ids, not keys, is what detects equal keys that changed places.
        EXPECT_EQ(k->id, expected[i].id);
        i++;
    }
    EXPECT_EQ(i, 200);
    // Backward links agree with forward links.
    int back = 0;
    for (list_node* n = l.stop.previous; n != &l.start; n = n->previous) back++;
    EXPECT_EQ(back, 200);
    list_clear(&l);
    EXPECT_EQ(l.n, 0);
    EXPECT_EQ(l.start.next, &l.stop);
}

}  // namespace
