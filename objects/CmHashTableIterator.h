#pragma once

#include "objects/CmHashTable.h"
#include "objects/CmIterator.h"

#include <cstddef>
#include <cstdint>

// Walks a CmHashTable bucket by bucket, each bucket in the order of adding. Stale once the table
// changes by anything other than removeAt with this iterator: then it is done.
class CmHashTableIterator : public CmIterator {
public:
    // At the first element; the table is borrowed.
    explicit CmHashTableIterator(const CmHashTable& table);

    [[nodiscard]] bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    [[nodiscard]] CmObject* current() const override;
    void first() override;
    void last() override;

    [[nodiscard]] bool belongsTo(const CmHashTable& table) const { return &m_table == &table; }

private:
    friend class CmHashTable;

    // The first element from this bucket and position on, or done.
    void standAtOrAfter(std::size_t bucket, std::size_t position);
    // The last element from this bucket and position back, or done.
    void standAtOrBefore(std::ptrdiff_t bucket, std::ptrdiff_t position);

    const CmHashTable& m_table;
    std::size_t m_bucket = 0;
    std::size_t m_position = 0;
    bool m_done = true;
    std::uint64_t m_changeCount = 0;
};
