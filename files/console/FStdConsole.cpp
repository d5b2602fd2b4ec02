/*
 * Writes console text to one C file and reads input from another, either of which may be absent.
 * Output goes through write, which converts the text to bytes and flushes; startLine uses it for
 * its line break. No cursor position is tracked.
 */
#include "files/console/FStdConsole.h"

const MetaClass FStdConsole::kMetaClass("FStdConsole", &createCmObject<FStdConsole>, nullptr, &FConsole::kMetaClass);

FStdConsole::FStdConsole()
    : FStdConsole(stdout, stdin)
{ }

FStdConsole::FStdConsole(std::FILE* output, std::FILE* input)
    : m_output(output)
    , m_input(input)
{ }

IPtr<CmObject> FStdConsole::clone() const
{
    return adopt(new FStdConsole(*this));
}

std::int32_t FStdConsole::write(const char16_t* text)
{
    String bytes(text);
    if (bytes.isEmpty() || !m_output)
        return 0;
    // The length is taken before the conversion, so the answer counts 16-bit units and not bytes:
    // one accented letter can give 1 though UTF-8 needs two bytes.
    const std::int32_t length = bytes.length();
    if (!bytes.convertTo8Bit(CodePage::UTF8) && !bytes.convertTo8Bit(CodePage::System))
        return 0;
    if (bytes.isWide())
        return 0;
    std::fwrite(bytes.text8(), 1, std::size_t(bytes.length()), m_output);
    // A progress display must show at once.
    std::fflush(m_output);
    return length;
}

char16_t FStdConsole::readChar()
{
    if (!m_input)
        return 0;
    const int character = std::fgetc(m_input);
    // fgetc gives bytes as 0 to 255, so EOF is told apart before narrowing. A zero byte in the
    // input also reads as 0.
    return character == EOF ? char16_t(0) : char16_t(static_cast<unsigned char>(character));
}

void FStdConsole::getSize(std::int32_t& width, std::int32_t& height) const
{
    width = m_output ? kWidth : 0;
    height = m_output ? kHeight : 0;
}

void FStdConsole::startLine(std::int32_t row)
{
    if (!m_output)
        return;
    write(u"\n");
    setCursor(0, row);
}

void FStdConsole::getCursor(std::int32_t& column, std::int32_t& row) const
{
    column = 0;
    row = 0;
}
