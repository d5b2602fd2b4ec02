#pragma once

#include "platform/PlatformApi.h"

#include <cstdarg>
#include <cstddef>
#include <string>

namespace Platform {

// printf-style formatting, always in the C locale: numbers print with "." whatever the process
// locale is. The format is the program's own text, never text from outside. Callable from any
// thread. The arguments are consumed; the caller ends the list with va_end.

// C printf (vsnprintf); the result cut to at most maxBytes bytes. A null format gives "".
PLATFORM_API std::string formatText8(const char* format, va_list arguments, std::size_t maxBytes)
    __attribute__((format(printf, 1, 0)));

// The C printf syntax over 16-bit text: %s and %S take a zero-terminated 16-bit text (null prints
// "(null)"), %c and %C one 16-bit unit passed as int; numbers and pointers as in C. %n takes its
// pointer and writes nothing; a directive that is not understood is copied as it stands. The result
// is cut to at most maxUnits units, never between the two halves of a surrogate pair. Widths and
// precisions are limited to maxUnits + 2048, which changes nothing a result of that size shows.
// A null format gives an empty text.
PLATFORM_API std::u16string formatText16(const char16_t* format, va_list arguments, std::size_t maxUnits);

} // namespace Platform
