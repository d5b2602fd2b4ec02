#pragma once

#include "core/text/String.h"
#include "files/console/IConsole.h"
#include "objects/CmObject.h"

#include <cstdarg>
#include <cstdint>

// A text console for diagnostic output and simple input: colours, cursor, size, and formatted and
// line-based writing and reading. Concrete consoles supply the output and input (FStdConsole).
//
// write8 (also through IConsole) only posts the text to the console itself as the message
// "DeferWrite" (through the process's messenger); the text is written when the message is
// delivered on the main thread, so any thread may call it. Without a messenger it is written at
// once. Destroying the console drops text still waiting.
//
// Threads: write8 from any thread; everything else writes at once and is for the main thread.
class FConsole : public CmObject, public IConsole {
    DECLARE_CMOBJECT_CLASS(FConsole, CmObject, "FConsole")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    static constexpr const char* kDeferWriteMessage = "DeferWrite";
    // The name under which the message carries its text (a CmString).
    static constexpr const char* kTextAttribute = "CmString";
    static constexpr std::int32_t kDefaultForeground = 7;
    static constexpr std::int32_t kDefaultBackground = 0;

    FConsole() = default;
    ~FConsole() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // "DeferWrite": writes the message's text (false when it carries none); other messages false.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // Writes the text; the number of characters written.
    virtual std::int32_t write(const char16_t* text) = 0;
    virtual void newLine() { write(u"\n"); }
    // One character of input; 0 when there is none.
    [[nodiscard]] virtual char16_t readChar() = 0;
    // Reads characters into out (cleared first) up to, not including, the first 0, CR or LF; the
    // length of out.
    virtual std::int32_t readLine(String& out);
    // In characters; left alone here.
    virtual void getSize(std::int32_t& width, std::int32_t& height) const;
    // Starts a new output line at the row; nothing here.
    virtual void startLine(std::int32_t row);
    virtual void setForeground(std::int32_t colour) { m_foreground = colour; }
    virtual void setBackground(std::int32_t colour) { m_background = colour; }
    // Exchanges foreground and background; the old foreground.
    virtual std::int32_t swapColors();
    // Left alone here.
    virtual void getCursor(std::int32_t& column, std::int32_t& row) const;
    // Nothing here.
    virtual void setCursor(std::int32_t column, std::int32_t row);
    [[nodiscard]] virtual bool isOpen() const { return true; }
    // The deferred write (see the class comment); an empty text does nothing. 0.
    std::int32_t write8(const char* text) override;
    // Formats (String::formatArgs, at most String::kMaxFormatted16 characters; %s takes 16-bit
    // text) and writes the result. The format is the program's own, never outside text.
    virtual std::int32_t writeFormat(const char16_t* format, va_list arguments);
    // writeFormat with the arguments.
    std::int32_t print(const char16_t* format, ...);

    [[nodiscard]] std::int32_t getForeground() const { return m_foreground; }
    [[nodiscard]] std::int32_t getBackground() const { return m_background; }

protected:
    FConsole(const FConsole& other);

private:
    std::int32_t m_foreground = kDefaultForeground;
    std::int32_t m_background = kDefaultBackground;
};
