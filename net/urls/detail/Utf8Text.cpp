#include "net/urls/detail/Utf8Text.h"

namespace Net::detail {

std::string utf8Of(const String& text)
{
    String copy(text);
    if (!copy.convertTo8Bit(CodePage::UTF8))
        return {};
    return { copy.text8(), static_cast<std::size_t>(copy.length()) };
}

bool stringOfUtf8(const std::string& bytes, String& text)
{
    if (bytes.find('\0') != std::string::npos)
        return false;
    String result;
    if (!result.fromUtf8(bytes.c_str()))
        return false;
    text = result;
    return true;
}

} // namespace Net::detail
