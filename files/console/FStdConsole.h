#pragma once

#include "files/console/FConsole.h"

#include <cstdio>

// The console on the process's standard output and input (or on two C library files a caller
// keeps open for it). Text goes out as UTF-8; the size is taken as 80 by 25 characters; the
// cursor cannot be placed.
class FStdConsole : public FConsole {
    DECLARE_CMOBJECT_CLASS(FStdConsole, FConsole, "FStdConsole")

    static constexpr std::int32_t kWidth = 80;
    static constexpr std::int32_t kHeight = 25;

    // On standard output and standard input.
    FStdConsole();
    // On the files, borrowed (either may be null: no output, no input).
    FStdConsole(std::FILE* output, std::FILE* input);

    // The text as UTF-8 (in the system code page when it has no UTF-8 form); the text's length,
    // 0 for an empty text or without output.
    std::int32_t write(const char16_t* text) override;
    // One byte of input; 0 at its end or without input.
    [[nodiscard]] char16_t readChar() override;
    // 80 by 25 with an output file, else 0 by 0.
    void getSize(std::int32_t& width, std::int32_t& height) const override;
    // With an output file: a line break, then the cursor to the row's start.
    void startLine(std::int32_t row) override;
    // (0, 0).
    void getCursor(std::int32_t& column, std::int32_t& row) const override;
    [[nodiscard]] bool isOpen() const override { return m_output != nullptr; }

    // The same colours and files.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FStdConsole(const FStdConsole& other) = default;

    std::FILE* m_output;
    std::FILE* m_input;
};
