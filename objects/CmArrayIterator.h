#pragma once

#include "objects/detail/SlotIterator.h"

// The iterator of CmArray (CmArray::newIterator). advance and retreat move the index directly,
// without stopping at either end: advancing past the end and retreating again comes back.
class CmArrayIterator final : public Objects::detail::SlotIterator {
public:
    using SlotIterator::SlotIterator;

    CmObject* advance(std::int32_t steps) override { return moveBy(steps); }
    CmObject* retreat(std::int32_t steps) override { return moveBy(-std::int64_t(steps)); }
};
