#pragma once

#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "files/progress/ProgressHook.h"

#include <cstdint>

class FConsole;
class UIntValue;

// A progress hook that draws on a console: a bar with the percentage in its middle, a text line
// with percentage, title and status, or a spinner. Each draw goes to the row (and for the spinner
// the column) where the cursor stood when the hook was made. It redraws on the first begin, on
// the end that closes the last begin, and on every text, position and advance.
class FConsoleHook : public ProgressHook {
public:
    enum class Style : std::int32_t { Bar = 0, TextLine = 1, Spinner = 2 };

    // The spinner's characters, taken in turn.
    static constexpr char16_t kSpinnerCharacters[] = u"|/-\\|/-\\";
    // The bar's character, as a byte of the system code page.
    static constexpr char kBarCharacter = char(219);

    // The console is borrowed: it must outlive the hook. Progress runs from 0 to 100 until a
    // producer sets another range.
    FConsoleHook(FConsole& console, Style style, const char* title);

    void begin() override;
    // The last end sets the progress to its maximum and clears the status text, then draws.
    void end() override;
    void setText(const char16_t* text) override;
    void setPosition(double position) override;
    void advance(double count) override;

    // The progress's place in its range, 0 to 1 (0 for an empty range).
    [[nodiscard]] double getFraction() const;
    [[nodiscard]] const String& getStatusText() const { return m_status; }

protected:
    ~FConsoleHook() override;

private:
    void draw();
    void drawBar(double fraction);

    FConsole& m_console;
    Style m_style;
    std::int32_t m_column = 0;
    std::int32_t m_row = 0;
    String m_title;
    // The status text is kept here: the hook draws it itself.
    String m_status;
    std::int32_t m_spinnerCount = 0;
    IPtr<UIntValue> m_progress;
};
