#pragma once

#include "core/containers/TArrayBase.h"

// An array in insertion order: add appends, indexOf searches from index 0. A copy holds copies of
// every element (an IPtr element one more reference) with the same growth step.
template <typename T> class TArray : public TArrayBase<T> {
public:
    static constexpr std::int32_t kDefaultGrowthStep = 10;

    explicit TArray(std::int32_t initialCapacity = 0, std::int32_t growthStep = kDefaultGrowthStep)
        : TArrayBase<T>(initialCapacity, growthStep)
    { }

    // Capacity 0, growth step 10.
    [[nodiscard]] std::unique_ptr<TContainer<T>> newContainer() const override { return std::make_unique<TArray>(); }
    [[nodiscard]] std::int32_t insertIndex(const T&) const override { return this->count(); }
};
