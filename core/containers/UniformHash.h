#pragma once

#include "core/containers/Hash.h"

#include <cstddef>
#include <cstdint>

namespace Core {

// Impl's hash with its bits mixed over the whole word, for keys whose own hash values cluster
// (aligned addresses, small counters, identity hashes) and would otherwise crowd a few buckets.
// Equal values still hash equal.
template <typename T, typename Impl = Hash<T>> struct UniformHash {
    [[nodiscard]] std::size_t operator()(const T& value) const
    {
        // The finaliser of splitmix64: every input bit reaches every output bit.
        std::uint64_t bits = Impl {}(value);
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<std::size_t>(bits ^ (bits >> 31));
    }
};

} // namespace Core
