#pragma once

#include "objects/detail/SlotIterator.h"

// The iterator of CmOrderedArray (CmOrderedArray::newIterator). advance and retreat step one
// element at a time and stop at either end.
class CmOrderedArrayIterator final : public Objects::detail::SlotIterator {
public:
    using SlotIterator::SlotIterator;
};
