#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace Objects::detail {

// A copy of the zero-terminated text from the C allocator (the caller frees it with free()); null
// for null or when no memory is left.
template <typename Char> [[nodiscard]] Char* copyOfText(const Char* text)
{
    if (!text)
        return nullptr;
    const std::size_t bytes = (std::char_traits<Char>::length(text) + 1) * sizeof(Char);
    auto* copy = static_cast<Char*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

} // namespace Objects::detail
