/*
 * Reads numbers with std::from_chars and accepts only text consumed whole: "80" passes, "80x" and
 * "" fail.
 */
#include "Commands.h"

#include <charconv>

namespace NetDemo {

bool parsePort(const std::string& text, unsigned short& port)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size();
}

bool parseCount(const std::string& text, int& count)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // "-5" parses as an int, so the sign is checked separately.
    return error == std::errc() && end == text.data() + text.size() && count >= 0;
}

} // namespace NetDemo
