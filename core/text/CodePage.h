#pragma once

#include "platform/TextEncoding.h"

#include <cstdint>

// The code page an 8-bit text is read or written in. 8-bit text does not carry its code page:
// every conversion is given one. Any number not listed stands for ASCII.
enum class CodePage : std::int32_t {
    System = 0, // Mac Roman, or Shift-JIS X0213 once the interface language is Japanese
    MacRoman = 2,
    ShiftJisX0213 = 932,
    WindowsLatin1 = 1252,
    MacCentralEurope = 10029,
    ASCII = 20127,
    UTF8 = 65001,
};

// What the system code page stands for.
enum class SystemCodePage { MacRoman, ShiftJisX0213 };

// Set once by the interface-language query during start-up (Shift-JIS X0213 for Japanese); Mac
// Roman until then. Readable from any thread.
void setSystemCodePage(SystemCodePage page);
[[nodiscard]] SystemCodePage getSystemCodePage();

// The platform encoding behind a code page; CodePage::System is resolved at the time of the call.
[[nodiscard]] Platform::TextEncoding toTextEncoding(CodePage codePage);
