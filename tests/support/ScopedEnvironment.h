#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace TestSupport {

// Sets an environment variable for the scope (TZ for the time zone, LC_ALL for the locale of
// texts) and puts back what was there before. The C library reads TZ again at once. Tests that use
// it run on one thread.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        ::setenv(name, value, 1);
        ::tzset();
    }
    ~ScopedEnvironment()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
        ::tzset();
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace TestSupport
