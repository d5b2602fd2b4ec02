/*
 * Holds one process-wide choice of system code page and maps code pages to platform encodings.
 * Callers that pass CodePage::System pick up that choice through toTextEncoding, so the same bytes
 * may convert differently before and after setSystemCodePage is called.
 */
#include "core/text/CodePage.h"

#include <atomic>

namespace {
std::atomic<SystemCodePage> systemCodePage { SystemCodePage::MacRoman };
} // namespace

void setSystemCodePage(SystemCodePage page)
{
    // Relaxed order is enough because the value stands alone: no other data is published with it.
    systemCodePage.store(page, std::memory_order_relaxed);
}

SystemCodePage getSystemCodePage()
{
    return systemCodePage.load(std::memory_order_relaxed);
}

Platform::TextEncoding toTextEncoding(CodePage codePage)
{
    using Platform::TextEncoding;
    switch (codePage) {
    case CodePage::System:
        return getSystemCodePage() == SystemCodePage::ShiftJisX0213 ? TextEncoding::ShiftJisX0213
                                                                    : TextEncoding::MacRoman;
    case CodePage::MacRoman:
        return TextEncoding::MacRoman;
    case CodePage::ShiftJisX0213:
        return TextEncoding::ShiftJisX0213;
    case CodePage::WindowsLatin1:
        return TextEncoding::WindowsLatin1;
    case CodePage::MacCentralEurope:
        return TextEncoding::MacCentralEurope;
    case CodePage::UTF8:
        return TextEncoding::UTF8;
    default:
        // CodePage::ASCII has no case of its own and arrives here too.
        return TextEncoding::ASCII;
    }
}
