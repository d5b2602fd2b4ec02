#pragma once

#include <new>

// Thrown where an allocation that has no failure result cannot be had.
class OutOfMemory : public std::bad_alloc {
public:
    [[nodiscard]] const char* what() const noexcept override { return "Not enough memory!"; }
};
