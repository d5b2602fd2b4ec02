#pragma once

#include "core/text/CodePage.h"

// Sets the system code page for one test and restores the previous one afterwards.
class SystemCodePageScope {
public:
    explicit SystemCodePageScope(SystemCodePage page)
        : m_previous(getSystemCodePage())
    {
        setSystemCodePage(page);
    }
    ~SystemCodePageScope() { setSystemCodePage(m_previous); }
    SystemCodePageScope(const SystemCodePageScope&) = delete;
    SystemCodePageScope& operator=(const SystemCodePageScope&) = delete;

private:
    SystemCodePage m_previous;
};
