#include "net/http/NHttpHeader.h"

#include "files/streams/FStream.h"
#include "net/http/detail/HeadParser.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace HTTP {

namespace {

std::string upperCased(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

std::int32_t NHttpHeader::setField(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr || *name == '\0' || *value == '\0')
        return 0;
    if (!Net::detail::isFieldName(name) || !Net::detail::isFieldValue(value))
        return 1;
    m_fields.try_emplace(upperCased(name), value);
    return 0;
}

const char* NHttpHeader::getField(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_fields.find(upperCased(name));
    return found == m_fields.end() ? nullptr : found->second.c_str();
}

std::int32_t NHttpHeader::getContentLength(std::uint64_t& length) const
{
    const char* text = getField("Content-Length");
    if (text == nullptr)
        return 1;
    const std::string_view digits(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 1;
    std::uint64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 1;
    length = parsed;
    return 0;
}

void NHttpHeader::setContentLength(std::uint64_t length)
{
    static_cast<void>(setField("Content-Length", std::to_string(length).c_str())); // digits always pass
}

void NHttpHeader::appendFields(std::string& text) const
{
    for (const auto& [name, value] : m_fields)
        text.append(name).append(": ").append(value).append("\r\n");
}

std::int32_t NHttpHeader::write(FStream& stream) const
{
    std::string text;
    appendFields(text);
    const auto size = static_cast<std::int64_t>(text.size());
    return size == 0 || stream.writeRaw(text.data(), static_cast<std::int32_t>(size)) == size ? 0 : 4;
}

} // namespace HTTP
