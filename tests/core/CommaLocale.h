#pragma once

#include <clocale>
#include <string>

// Sets a locale whose decimal separator is a comma for the lifetime of the object.
class CommaLocale {
public:
    CommaLocale()
        : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    [[nodiscard]] bool isActive() const { return m_active && std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string m_previous;
    bool m_active = false;
};
