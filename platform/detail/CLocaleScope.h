#pragma once

#include <clocale>
#include <locale.h>

namespace Platform::detail {

// Switches the calling thread to the C locale for its lifetime, so that the C library prints numbers
// with "." whatever locale the process has set; other threads are not affected.
class CLocaleScope {
public:
    CLocaleScope()
        : m_previous(uselocale(cLocale()))
    { }
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    // Made once and kept for the life of the process: a formatter may still run during exit. When it
    // cannot be made, uselocale(0) leaves the thread's locale as it is.
    static locale_t cLocale()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return locale;
    }

    locale_t m_previous;
};

} // namespace Platform::detail
