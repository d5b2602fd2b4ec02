/*
 * Converts through a terminated copy, because String gets only a pointer and a string_view need
 * not end in a zero.
 */
#include "files/environment/detail/SystemText.h"

#include <string>

String Files::detail::textFromSystemBytes(std::string_view bytes)
{
    const std::string terminated(bytes);
    String text(terminated.c_str(), CodePage::UTF8);
    static_cast<void>(text.convertTo16Bit(CodePage::System));
    return text;
}
