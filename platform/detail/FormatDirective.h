#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Platform::detail {

// The length modifier of a printf directive: the type its argument was passed as.
enum class FormatLength { None, Char, Short, Long, LongLong, IntMax, Size, PtrDiff, LongDouble };

// One printf directive of a 16-bit format: "%" flags width .precision length conversion.
struct FormatDirective {
    std::string flags; // any of "-+ #0'"
    std::int32_t width = -1; // -1: none
    std::int32_t precision = -1; // -1: none
    FormatLength length = FormatLength::None;
    char16_t conversion = 0;

    // Parses the directive that starts at the cursor (a '%') and leaves the cursor behind it. "*"
    // widths and precisions are taken from the arguments; both are limited to fieldLimit. Nothing
    // when the format ends inside the directive (the cursor is then at its end).
    static std::optional<FormatDirective> parse(const char16_t*& cursor, va_list* arguments, std::size_t fieldLimit);

    [[nodiscard]] bool leftAligned() const { return flags.find('-') != std::string::npos; }
    // The directive as the C library takes it, with the given length modifier.
    [[nodiscard]] std::string narrowFormat(const char* lengthModifier) const;
};

// The next integer argument, read as the type the length modifier names.
long long takeSigned(FormatLength length, va_list* arguments);
unsigned long long takeUnsigned(FormatLength length, va_list* arguments);

} // namespace Platform::detail
