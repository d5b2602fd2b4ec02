#pragma once

#include "core/containers/TArrayBase.h"

#include <algorithm>

// An array kept sorted by the element's <. add inserts after every element that is not greater, so
// equal elements keep the order in which they were added; positions are found by binary search.
template <typename T> class TOrderedArray : public TArrayBase<T> {
public:
    static constexpr std::int32_t kDefaultGrowthStep = 10;

    explicit TOrderedArray(std::int32_t initialCapacity = 0, std::int32_t growthStep = kDefaultGrowthStep)
        : TArrayBase<T>(initialCapacity, growthStep)
    { }

    // Capacity 0, growth step 10.
    [[nodiscard]] std::unique_ptr<TContainer<T>> newContainer() const override
    {
        return std::make_unique<TOrderedArray>();
    }

    // The index after the last element that is not greater than the given one.
    [[nodiscard]] std::int32_t insertIndex(const T& element) const override
    {
        if (this->count() == 0)
            return 0;
        const T* begin = &this->slot(0);
        return static_cast<std::int32_t>(std::upper_bound(begin, begin + this->count(), element) - begin);
    }

    // The first of the equal elements, or -1.
    [[nodiscard]] std::int32_t indexOf(const T& element) const override
    {
        if (this->count() <= 3)
            return TArrayBase<T>::indexOf(element);
        // Halving without a branch on the comparison, whose outcome cannot be predicted: each step
        // keeps the part that holds the first element not less than the one sought.
        const T* begin = &this->slot(0);
        const T* base = begin;
        for (std::int32_t length = this->count(); length > 1;) {
            const std::int32_t half = length / 2;
            base = base[half] < element ? base + half : base;
            length -= half;
        }
        const T* found = base + (*base < element ? 1 : 0);
        return found != begin + this->count() && *found == element ? static_cast<std::int32_t>(found - begin) : -1;
    }
};
