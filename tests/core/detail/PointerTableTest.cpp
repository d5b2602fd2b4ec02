#include "core/detail/PointerTable.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

using Core::detail::PointerTable;

namespace {

// Keys one byte apart: sixteen of them share each mixed address, so runs of colliding keys are
// long and erasing from their middle must move the later ones back.
std::array<char, 600> keys;

void expectSameContents(PointerTable<char, int>& table, const std::map<char*, int>& model)
{
    ASSERT_EQ(table.count(), model.size());
    for (char& key : keys) {
        const auto expected = model.find(&key);
        const int* found = table.find(&key);
        if (expected == model.end()) {
            ASSERT_EQ(found, nullptr) << "key " << &key - keys.data();
        } else {
            ASSERT_NE(found, nullptr) << "key " << &key - keys.data();
            ASSERT_EQ(*found, expected->second) << "key " << &key - keys.data();
        }
    }
    std::size_t visited = 0;
    table.forEach([&](char* key, int& value) {
        ++visited;
        EXPECT_EQ(model.at(key), value);
    });
    EXPECT_EQ(visited, model.size());
}

} // namespace

TEST(PointerTable, FindsEveryKeyThroughGrowthAndErasureAmongCollidingKeys)
{
    PointerTable<char, int> table;
    std::map<char*, int> model;
    std::mt19937 random(41);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    for (int step = 0; step < 4000; ++step) {
        char* key = &keys[pick(random)];
        // Mostly inserts at first, so that the table grows, then as many erasures as inserts.
        if (random() % 4 < (step < 1000 ? 3u : 2u)) {
            table.insert(key) = step;
            model[key] = step;
        } else {
            table.erase(key);
            model.erase(key);
        }
        if (step % 50 == 0)
            expectSameContents(table, model);
    }
    expectSameContents(table, model);
    for (auto& [key, value] : model)
        table.erase(key);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.find(&keys[0]), nullptr);
}

TEST(PointerTable, InsertKeepsAnExistingValueAndNullIsNeverFound)
{
    PointerTable<char, int> table;
    EXPECT_EQ(table.find(nullptr), nullptr);
    EXPECT_EQ(table.find(&keys[0]), nullptr) << "empty table";
    table.insert(&keys[0]) = 7;
    EXPECT_EQ(table.insert(&keys[0]), 7);
    EXPECT_EQ(table.count(), 1u);
    table.erase(&keys[1]);
    EXPECT_EQ(table.count(), 1u) << "erasing a missing key changes nothing";
    EXPECT_EQ(table.find(nullptr), nullptr);
}
