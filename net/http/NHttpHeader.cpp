/*
 * Keeps header fields in one vector whose first m_count entries are live, with upper-cased, unique
 * names in sorted order; entries behind them are spares whose strings are reused. Setting and
 * getting a field, and through them the Content-Length helpers, rest on one binary search that is
 * correct only while that order holds. Output therefore follows name order, not the order in which
 * fields were set.
 */
#include "net/http/NHttpHeader.h"

#include "files/streams/FStream.h"
#include "net/http/detail/HeadParser.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace HTTP {

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares an upper-cased stored name with a name in any case, as the upper-cased texts compare.
int compareUpper(std::string_view stored, std::string_view name)
{
    const std::size_t common = std::min(stored.size(), name.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(stored[i]);
        const auto b = static_cast<unsigned char>(upper(name[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return stored.size() == name.size() ? 0 : (stored.size() < name.size() ? -1 : 1);
}

} // namespace

// Without a match, the result is the index at which the name must be inserted. With ACCEPT and
// HOST stored, "Date" sorts before HOST (high becomes 1) and after ACCEPT (low becomes 1), giving
// 1.
std::size_t NHttpHeader::locate(std::string_view name, bool& found) const
{
    std::size_t low = 0;
    std::size_t high = m_count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = compareUpper(m_fields[middle].name, name);
        if (order == 0) {
            found = true;
            return middle;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    found = false;
    return low;
}

void NHttpHeader::clearFields()
{
    m_count = 0;
    if (m_fields.size() > kKeptFields)
        m_fields.resize(kKeptFields);
    // Swapping with a fresh string gives up an oversized buffer, which clear() would keep; smaller
    // buffers stay for the next message's fields.
    for (Field& field : m_fields) {
        if (field.name.capacity() > kKeptFieldBytes)
            std::string().swap(field.name);
        if (field.value.capacity() > kKeptFieldBytes)
            std::string().swap(field.value);
    }
}

std::int32_t NHttpHeader::setField(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr || *name == '\0' || *value == '\0')
        return 0;
    if (!Net::detail::isFieldName(name) || !Net::detail::isFieldValue(value))
        return 1;
    bool found = false;
    const std::size_t position = locate(name, found);
    if (found)
        return 0; // the first value stays
    // A field kept from an earlier message takes the text, then moves to its place.
    if (m_count == m_fields.size())
        m_fields.emplace_back();
    Field& field = m_fields[m_count];
    field.name.assign(name);
    for (char& c : field.name)
        c = upper(c);
    field.value.assign(value);
    // Moves the new entry from index m_count to its sorted place and shifts the live ones behind
    // it up by one: with position 1 and m_count 2, entry 2 lands at 1 and the old entry 1 at 2.
    // Spares are not touched.
    const auto first = m_fields.begin();
    std::rotate(first + static_cast<std::ptrdiff_t>(position), first + static_cast<std::ptrdiff_t>(m_count),
        first + static_cast<std::ptrdiff_t>(m_count + 1));
    ++m_count;
    return 0;
}

const char* NHttpHeader::getField(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    bool found = false;
    const std::size_t position = locate(name, found);
    return found ? m_fields[position].value.c_str() : nullptr;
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
    // The digits can still exceed 64 bits: 18446744073709551616 gives a range error, so 1 is
    // returned and the caller's length stays unchanged.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 1;
    length = parsed;
    return 0;
}

// A Content-Length already present stays, since setField keeps the first value.
void NHttpHeader::setContentLength(std::uint64_t length)
{
    char digits[24] {};
    static_cast<void>(std::to_chars(digits, digits + sizeof digits - 1, length)); // 20 digits at most
    static_cast<void>(setField("Content-Length", digits)); // digits always pass
}

void NHttpHeader::appendFields(std::string& text) const
{
    for (std::size_t i = 0; i < m_count; ++i)
        text.append(m_fields[i].name).append(": ").append(m_fields[i].value).append("\r\n");
}

std::int32_t NHttpHeader::write(FStream& stream) const
{
    std::string text;
    appendFields(text);
    const auto size = static_cast<std::int64_t>(text.size());
    // An empty header succeeds without touching the stream; a short write gives 4.
    return size == 0 || stream.writeRaw(text.data(), static_cast<std::int32_t>(size)) == size ? 0 : 4;
}

} // namespace HTTP
