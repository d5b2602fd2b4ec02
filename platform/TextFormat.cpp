/*
 * Formats printf-style text by two routes. formatText8 hands the whole job to vsnprintf, while
 * formatText16 walks the format itself, copying plain units and giving each directive to
 * printDirective. Numbers and pointers are printed by the C library in narrow form and then
 * widened; texts and single units go through putField. Everything lands in one Output, which holds
 * the size limit and remembers whether something was cut, so that finish can tidy the end.
 */
#include "platform/TextFormat.h"

#include "platform/detail/CLocaleScope.h"
#include "platform/detail/FormatDirective.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace Platform {

namespace {

// Collects the result up to its limit; what passes the limit is dropped.
class Output {
public:
    explicit Output(std::size_t maxUnits)
        : m_maxUnits(maxUnits)
    { }

    [[nodiscard]] bool isFull() const { return m_text.size() >= m_maxUnits; }

    void put(std::u16string_view units)
    {
        // The text never grows past m_maxUnits, which keeps this subtraction from wrapping; each
        // method that appends must hold to that.
        const std::size_t room = m_maxUnits - m_text.size();
        m_truncated = m_truncated || units.size() > room;
        m_text.append(units.substr(0, room));
    }
    void put(char16_t unit) { put(std::u16string_view(&unit, 1)); }
    void putAscii(std::string_view bytes) { put(std::u16string(bytes.begin(), bytes.end())); }
    // Bounded by the room left, so a huge width costs no more than the limit. Dropped spaces do
    // not count as a cut.
    void pad(std::size_t count) { m_text.append(std::min(count, m_maxUnits - m_text.size()), u' '); }
    // Format text was left over when the result filled up.
    void noteCut() { m_truncated = true; }

    // A cut never leaves the first half of a surrogate pair at the end.
    std::u16string finish()
    {
        // Only a cut text is trimmed: a lone high surrogate that the caller's own text ends with
        // is left in place.
        if (m_truncated && !m_text.empty() && m_text.back() >= 0xD800 && m_text.back() <= 0xDBFF)
            m_text.pop_back();
        // The text is moved out, so this is the last call on an Output.
        return std::move(m_text);
    }

private:
    std::size_t m_maxUnits;
    std::u16string m_text;
    bool m_truncated = false;
};

// One value printed by the C library under the directive's narrow form.
template <typename Value> void printNarrow(Output& output, const std::string& narrowFormat, Value value)
{
    // The first call only measures. A negative answer is an error and 0 an empty result, as for
    // "%.0d" with the value 0; neither adds anything.
    const int needed = std::snprintf(nullptr, 0, narrowFormat.c_str(), value);
    if (needed <= 0)
        return;
    // snprintf also writes a terminating zero, so the buffer gets one more byte, which the resize
    // below takes off.
    std::string text(std::size_t(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), narrowFormat.c_str(), value);
    text.resize(std::size_t(needed));
    output.putAscii(text);
}

// A text field: cut to the precision, padded with spaces to the width.
void putField(Output& output, const detail::FormatDirective& directive, std::u16string_view text)
{
    // Width 6 with a text of 4 units gives 2 spaces, before the text or after it when
    // left-aligned. A text wider than the width gets none. The cut to the precision has already
    // been made by textArgument.
    const std::size_t width = directive.width > 0 ? std::size_t(directive.width) : 0;
    const std::size_t padding = width > text.size() ? width - text.size() : 0;
    if (!directive.leftAligned())
        output.pad(padding);
    output.put(text);
    if (directive.leftAligned())
        output.pad(padding);
}

// The list comes by pointer so that each va_arg moves the caller's list on and the next directive
// reads the next argument.
std::u16string_view textArgument(const detail::FormatDirective& directive, va_list* arguments)
{
    static constexpr char16_t kNull[] = u"(null)";
    const char16_t* text = va_arg(*arguments, const char16_t*);
    if (text == nullptr)
        text = kNull;
    std::size_t length = 0;
    // The precision is tested before the unit is read, so a text without a terminating zero is
    // fine when a precision bounds it. "%.3s" reads 3 units at most, and a null text then prints
    // "(nu".
    while ((directive.precision < 0 || length < std::size_t(directive.precision)) && text[length] != 0)
        ++length;
    return { text, length };
}

// Prints one directive, taking its argument; false when the conversion is not understood.
bool printDirective(Output& output, const detail::FormatDirective& directive, va_list* arguments)
{
    switch (directive.conversion) {
    case u'%':
        output.put(u'%');
        return true;
    case u'd':
    case u'i':
        // The value is fetched by the directive's own length but always printed as long long, so
        // one narrow form serves all integer lengths.
        printNarrow(output, directive.narrowFormat("ll"), detail::takeSigned(directive.length, arguments));
        return true;
    case u'u':
    case u'o':
    case u'x':
    case u'X':
        printNarrow(output, directive.narrowFormat("ll"), detail::takeUnsigned(directive.length, arguments));
        return true;
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
        // long double and double are passed differently, so reading the wrong one would also upset
        // the arguments that follow.
        if (directive.length == detail::FormatLength::LongDouble)
            printNarrow(output, directive.narrowFormat("L"), va_arg(*arguments, long double));
        else
            printNarrow(output, directive.narrowFormat(""), va_arg(*arguments, double));
        return true;
    case u'p':
        printNarrow(output, directive.narrowFormat(""), va_arg(*arguments, void*));
        return true;
    case u'c':
    case u'C': {
        // A char16_t is promoted to int when passed through "...", so it must be read as int.
        const auto unit = static_cast<char16_t>(va_arg(*arguments, int));
        putField(output, directive, std::u16string_view(&unit, 1));
        return true;
    }
    case u's':
    case u'S':
        putField(output, directive, textArgument(directive, arguments));
        return true;
    case u'n':
        // Writing through an argument is how format strings are attacked; the pointer is only taken.
        static_cast<void>(va_arg(*arguments, void*));
        return true;
    default:
        return false;
    }
}

} // namespace

std::string formatText8(const char* format, va_list arguments, std::size_t maxBytes)
{
    if (format == nullptr)
        return {};
    const detail::CLocaleScope cLocale;
    // One byte more than the limit, for the terminating zero vsnprintf writes.
    std::string text(maxBytes + 1, '\0');
    const int written = std::vsnprintf(text.data(), text.size(), format, arguments);
    // vsnprintf answers the length the full text would have had: with a limit of 5 and an answer
    // of 12, 5 bytes are kept. An error gives an empty text.
    text.resize(written < 0 ? 0 : std::min(std::size_t(written), maxBytes));
    return text;
}

std::u16string formatText16(const char16_t* format, va_list arguments, std::size_t maxUnits)
{
    Output output(maxUnits);
    if (format == nullptr)
        return output.finish();
    const detail::CLocaleScope cLocale;
    va_list remaining;
    // Directives consume this copy, which needs its own va_end; the list passed in is not
    // advanced.
    va_copy(remaining, arguments);
    const std::size_t fieldLimit = maxUnits + 2048;
    const char16_t* cursor = format;
    while (*cursor != 0 && !output.isFull()) {
        if (*cursor != u'%') {
            output.put(*cursor++);
            continue;
        }
        // Parsing moves cursor on, so the place of the "%" is kept to copy a directive that is not
        // understood.
        const char16_t* start = cursor;
        const auto directive = detail::FormatDirective::parse(cursor, &remaining, fieldLimit);
        if (!directive || !printDirective(output, *directive, &remaining))
            output.put(std::u16string_view(start, std::size_t(cursor - start)));
    }
    // The loop stops once the output is full, so put never sees the rest and cannot mark the cut.
    // With a limit of 3, "ab" and a surrogate pair fill up on the first half; the mark set here
    // lets finish drop it, leaving "ab".
    if (*cursor != 0)
        output.noteCut();
    va_end(remaining);
    return output.finish();
}

} // namespace Platform
