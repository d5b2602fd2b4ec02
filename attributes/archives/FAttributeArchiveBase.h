#pragma once

#include <cstdint>

// Told when an attribute archive, or a placeholder it left, cannot make an object of a named
// class (code kClassNotCreatable, -98, with the class name).
class IAttributeArchiveErrorReporter {
public:
    virtual void report(std::int32_t code, const char* className) = 0;

protected:
    ~IAttributeArchiveErrorReporter() = default;
};

// What the attribute archives share: the process-wide error reporter hook (none by default).
class FAttributeArchiveBase {
public:
    // Installs the reporter (borrowed, null for none) and answers the one it replaces.
    static IAttributeArchiveErrorReporter* installErrorReporter(IAttributeArchiveErrorReporter* reporter);
    // Puts back a reporter saved from installErrorReporter.
    static void restoreErrorReporter(IAttributeArchiveErrorReporter* saved);
    // Tells the installed reporter, if any.
    static void reportError(std::int32_t code, const char* className);
};
