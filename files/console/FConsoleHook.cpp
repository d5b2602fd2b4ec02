/*
 * Draws progress on a console in one of three styles. The base class follows the nested begin and
 * end calls and moves the position in a UIntValue handed to it at construction; this class reads
 * the fraction back from that same value and redraws after each change.
 */
#include "files/console/FConsoleHook.h"

#include "files/console/FConsole.h"
#include "files/progress/UIntValue.h"

#include <algorithm>

FConsoleHook::FConsoleHook(FConsole& console, Style style, const char* title)
    : m_console(console)
    , m_style(style)
    , m_title(title, CodePage::System)
    , m_progress(makeObject<UIntValue>(0, 100))
{
    // A console may leave these arguments alone, as FConsole does; column and row then stay 0.
    m_console.getCursor(m_column, m_row);
    setProgressValue(m_progress);
}

FConsoleHook::~FConsoleHook() = default;

void FConsoleHook::begin()
{
    // Only the outermost begin draws.
    const bool first = !ProgressHook::isActive();
    ProgressHook::begin();
    if (first)
        draw();
}

void FConsoleHook::end()
{
    // The base must close its level first, so that isActive tells whether an outer begin is still
    // open.
    ProgressHook::end();
    if (ProgressHook::isActive())
        return;
    // Calling the base's setPosition avoids a draw here; the single draw follows once the status
    // text is cleared.
    ProgressHook::setPosition(m_progress->getMax());
    m_status.assign(u"");
    draw();
}

void FConsoleHook::setText(const char16_t* text)
{
    m_status.assign(text ? text : u"");
    draw();
}

void FConsoleHook::setPosition(double position)
{
    ProgressHook::setPosition(position);
    draw();
}

void FConsoleHook::advance(double count)
{
    ProgressHook::advance(count);
    draw();
}

double FConsoleHook::getFraction() const
{
    // In a range of 0 to 200 the value 50 gives 0.25. An empty or reversed range answers 0 before
    // the division, and values outside the range are clamped.
    const double range = m_progress->getMax() - m_progress->getMin();
    if (range <= 0)
        return 0;
    return std::clamp((m_progress->getValue() - m_progress->getMin()) / range, 0.0, 1.0);
}

void FConsoleHook::draw()
{
    const double fraction = getFraction();
    switch (m_style) {
    case Style::Spinner: {
        // The terminating zero is not a character to show, so it is taken off: 9 elements give 8.
        constexpr std::int32_t kCount = sizeof(kSpinnerCharacters) / sizeof(char16_t) - 1;
        const char16_t shown[] = { kSpinnerCharacters[m_spinnerCount % kCount], 0 };
        ++m_spinnerCount;
        m_console.setCursor(m_column, m_row);
        m_console.write(shown);
        return;
    }
    case Style::TextLine:
        m_console.startLine(m_row);
        m_console.print(u"(%.2f %%) %s %s...", fraction * 100, m_title.text16(), m_status.text16());
        return;
    case Style::Bar:
        drawBar(fraction);
        return;
    }
}

void FConsoleHook::drawBar(double fraction)
{
    m_console.startLine(m_row);
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_console.getSize(width, height);
    // Adding 0.5 rounds to the nearest cell: width 80 at 0.33 gives 26.4, so 26 cells.
    const auto filled = std::int32_t(width * fraction + 0.5);
    String bar;
    bar.assign(kBarCharacter, filled);
    if (bar.convertTo16Bit(CodePage::System))
        m_console.write(bar.text16());
    // "100.00 %" has 8 characters, so starting 4 left of the middle centres it. At width 80 this
    // is column 36, and the colours are swapped from 37 filled cells on.
    const std::int32_t column = width / 2 - 4;
    m_console.setCursor(column, m_row);
    // The percentage stands inside the bar: shown in swapped colours where the bar covers it.
    const bool swapped = column < filled;
    if (swapped)
        m_console.swapColors();
    m_console.print(u"%.2f %%", fraction * 100);
    // The second swap puts the console's colours back.
    if (swapped)
        m_console.swapColors();
}
