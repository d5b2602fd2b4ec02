#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace TestSupport {

// Sets (or, with null, unsets) one environment variable for the lifetime of the object and
// restores the previous state afterwards: TZ for the time zone (the C library reads it again at
// once), LC_ALL for the locale of texts. Tests that use it run on one thread.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        ::tzset();
    }
    ~EnvironmentScope()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
        ::tzset();
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace TestSupport
