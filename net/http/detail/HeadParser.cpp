/*
 * Splits and checks HTTP request heads and looks up single fields in them. HeadScanner finds the
 * empty line while bytes are still arriving; the parse functions then take the complete text, peel
 * off the request line, collect the field lines and last decide from the fields how long the body
 * is. The first fault ends a parse, and what was stored up to then stays in the output. The
 * look-up functions at the end work on the raw text instead and return views into it, so the
 * caller must keep that text alive.
 */
#include "net/http/detail/HeadParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Net::detail {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// RFC 9110 token characters.
bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    // all_of is true for an empty range, so emptiness needs its own test: ": x" must not pass as a
    // field with an empty name.
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII only: no blank, no control, nothing above 0x7E.
bool isTargetText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
    });
}

// Field values: blanks, visible ASCII and bytes from 0x80; no control character, no DEL.
bool isValueText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 are negative and would fail the 0x20 test; the
        // cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7F);
    });
}

bool isVersion(std::string_view text)
{
    constexpr std::string_view prefix = "HTTP/";
    // The size test comes first and makes indexes 5 to 7 valid. "HTTP/1.1" has 5 + 3 characters
    // and passes; "HTTP/10.1" and "http/1.1" do not.
    return text.size() == prefix.size() + 3 && text.starts_with(prefix) && text[5] >= '0' && text[5] <= '9'
        && text[6] == '.' && text[7] >= '0' && text[7] <= '9';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so std::equal cannot run past the end of b. Only A to Z are
    // folded, independent of the locale.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Takes the next line (without its CR LF) off the text; false when no CR LF ends it or the line
// holds a CR or LF of its own.
bool takeLine(std::string_view& text, std::string_view& line)
{
    // The search is for the pair, so a lone CR or LF ahead of it ends up inside the line and is
    // caught by the last test: "a\nb\r\n" yields the line "a\nb" and false. By then the text has
    // already moved on, so a caller has to stop at false.
    const std::size_t end = text.find(kLineEnd);
    if (end == std::string_view::npos)
        return false;
    line = text.substr(0, end);
    text.remove_prefix(end + kLineEnd.size());
    return line.find_first_of("\r\n") == std::string_view::npos;
}

// Splits at runs of blanks and tabs into at most three tokens: the count found (four when there
// are more than three).
std::size_t splitRequestLine(std::string_view line, std::string_view (&tokens)[3])
{
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < line.size()) {
        while (position < line.size() && isBlank(line[position]))
            ++position;
        const std::size_t start = position;
        while (position < line.size() && !isBlank(line[position]))
            ++position;
        if (position > start) {
            // Checked before the store, as a fourth token would be written past the end of the
            // array.
            if (count == 3)
                return 4;
            tokens[count++] = line.substr(start, position - start);
        }
    }
    return count;
}

HeadFault parseRequestLine(std::string_view line, RequestHead& request)
{
    std::string_view tokens[3];
    const std::size_t count = splitRequestLine(line, tokens);
    // One or two tokens are enough. Tokens that were not found stay empty views, so "GET /a" is
    // accepted with an empty version and "GET" alone with an empty path as well.
    if (count == 0 || count > 3 || !isToken(tokens[0]))
        return HeadFault::RequestLine;
    if (count > 1 && !isTargetText(tokens[1]))
        return HeadFault::RequestLine;
    if (count > 2 && !isVersion(tokens[2]))
        return HeadFault::RequestLine;
    // Assigned, so that a head parsed into the same object again reuses its storage.
    request.method.assign(tokens[0]);
    request.path.assign(tokens[1]);
    request.version.assign(tokens[2]);
    return HeadFault::None;
}

HeadFault readContentLength(std::string_view value, std::uint64_t& length)
{
    // Nineteen digits are at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so the conversion cannot overflow. Signs, inner blanks and lists such
    // as "5, 5" fail the digit test; leading zeros are allowed.
    if (value.empty() || value.size() > 19
        || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return HeadFault::ContentLength;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error != std::errc() || end != value.data() + value.size())
        return HeadFault::ContentLength;
    return HeadFault::None;
}

// Only Content-Length frames a request body; every copy of it must say the same.
HeadFault checkFraming(RequestHead& request, std::size_t fieldCount)
{
    bool seen = false;
    // Bounded by fieldCount rather than by the size of the list, because entries behind it may be
    // left over from an earlier head.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const HeadField& field = request.fields[i];
        if (equalsIgnoringCase(field.name, "Transfer-Encoding"))
            return HeadFault::TransferEncoding;
        if (!equalsIgnoringCase(field.name, "Content-Length"))
            continue;
        std::uint64_t length = 0;
        if (const HeadFault fault = readContentLength(field.value, length); fault != HeadFault::None)
            return fault;
        // Copies are compared as numbers, so "5" and "05" agree while "5" and "6" are refused.
        if (seen && length != request.contentLength)
            return HeadFault::ContentLength;
        request.contentLength = length;
        seen = true;
    }
    // The limit itself is still accepted: 16777216 passes, 16777217 does not.
    return request.contentLength > kMaxRequestBodyBytes ? HeadFault::BodyTooLarge : HeadFault::None;
}

} // namespace

bool isFieldName(std::string_view name)
{
    return isToken(name);
}

bool isFieldValue(std::string_view value)
{
    return isValueText(value);
}

// All progress is kept in members, so a head may be split anywhere between calls, even between a
// CR and its LF. Once the state is Complete or Refused, further calls look at nothing and return
// 0.
std::size_t HeadScanner::feed(std::string_view bytes)
{
    std::size_t looked = 0;
    while (m_state == State::NeedMore && looked < bytes.size()) {
        const char c = bytes[looked++];
        // Counted across calls and tested before the byte is interpreted: a head of exactly 65536
        // bytes can complete, but byte 65537 is refused even if it would have been the final LF.
        if (++m_total > kMaxHeadBytes) {
            refuse(HeadFault::TooLarge);
            break;
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (c != '\n') {
                refuse(HeadFault::LineEnding);
                break;
            }
            // A line end with nothing before it is the empty line. In "A\r\n\r\n" the first LF
            // finds length 1 and resets it, the second finds 0 and completes the head after 5
            // bytes.
            if (m_lineLength == 0)
                m_state = State::Complete;
            m_lineLength = 0;
        } else if (c == '\r') {
            m_afterCr = true;
        } else if (c == '\n') {
            refuse(HeadFault::LineEnding);
        } else {
            ++m_lineLength;
        }
    }
    return looked;
}

void HeadScanner::refuse(HeadFault fault)
{
    m_state = State::Refused;
    m_fault = fault;
}

namespace {

// Stores fields from index used onwards and raises used for each one, so after a fault it still
// tells how many were stored. Entries beyond it are not touched; the callers choose whether to cut
// them off.
HeadFault parseFieldLinesInto(std::string_view lines, std::vector<HeadField>& fields, std::size_t& used)
{
    std::string_view line;
    bool folding = false;
    while (!lines.empty()) {
        if (!takeLine(lines, line))
            return HeadFault::LineEnding;
        // The empty line has to be the last one; text behind it is a fault.
        if (line.empty())
            return lines.empty() ? HeadFault::None : HeadFault::LineEnding;
        if (isBlank(line.front())) {
            // An obsolete folded line continues the field before it.
            if (!folding)
                return HeadFault::FieldSyntax;
            const std::string_view more = trim(line);
            if (!isValueText(more))
                return HeadFault::FieldValue;
            // Indexed by used, not taken from the back of the list, where an older head's field
            // may still stand. folding is set only after a field was stored, so used is at least 1
            // here.
            std::string& value = fields[used - 1].value;
            // "a: x" followed by "  y" becomes "x y". A blank continuation adds nothing, and an
            // empty value gets no leading space.
            if (!more.empty())
                value.append(value.empty() ? "" : " ").append(more);
            continue;
        }
        // The first colon separates, so later ones belong to the value: "Host: a:80" gives "a:80".
        // In "Host : a" the name would be "Host " with its blank, which is no token.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return HeadFault::FieldSyntax;
        const std::string_view value = trim(line.substr(colon + 1));
        if (!isValueText(value))
            return HeadFault::FieldValue;
        if (used < fields.size()) {
            fields[used].name.assign(line.substr(0, colon));
            fields[used].value.assign(value);
        } else {
            fields.push_back(HeadField { std::string(line.substr(0, colon)), std::string(value) });
        }
        ++used;
        folding = true;
    }
    return HeadFault::None;
}

} // namespace

HeadFault parseFieldLines(std::string_view lines, std::vector<HeadField>& fields)
{
    // The fields already in the list are overwritten in place, so that a list parsed into again
    // keeps its storage; the list ends up holding exactly this head's fields.
    std::size_t used = 0;
    const HeadFault fault = parseFieldLinesInto(lines, fields, used);
    fields.resize(used);
    return fault;
}

HeadFault parseRequestHead(std::string_view head, RequestHead& request)
{
    std::size_t fieldCount = 0;
    const HeadFault fault = parseRequestHeadInPlace(head, request, fieldCount);
    // Done after a fault too: a refused request line leaves fieldCount at 0 and thus an empty
    // list, so no field of an earlier head remains.
    request.fields.resize(fieldCount);
    return fault;
}

HeadFault parseRequestHeadInPlace(std::string_view head, RequestHead& request, std::size_t& fieldCount)
{
    // checkFraming writes the length only when it meets a Content-Length field, so without this
    // reset a reused object would keep the previous request's length.
    request.contentLength = 0;
    fieldCount = 0;
    std::string_view line;
    if (!takeLine(head, line))
        return HeadFault::LineEnding;
    if (const HeadFault fault = parseRequestLine(line, request); fault != HeadFault::None)
        return fault;
    // The field parser also accepts lines that simply stop, so the closing empty line is demanded
    // here. After the request line the rest is either just CR LF, when there are no fields, or
    // ends in CR LF twice.
    if (!head.ends_with("\r\n") || (head.size() > 2 && !head.ends_with("\r\n\r\n")))
        return HeadFault::LineEnding;
    if (const HeadFault fault = parseFieldLinesInto(head, request.fields, fieldCount); fault != HeadFault::None)
        return fault;
    return checkFraming(request, fieldCount);
}

std::optional<std::string_view> findFieldValue(std::string_view head, std::string_view name)
{
    std::string_view line;
    // The first line is skipped, so a request line is not mistaken for a field.
    if (!takeLine(head, line))
        return std::nullopt;
    while (takeLine(head, line) && !line.empty()) {
        const std::size_t colon = line.find(':');
        // Returns this line's part only; continuation lines are not joined as in the full parse.
        if (colon != std::string_view::npos && equalsIgnoringCase(line.substr(0, colon), name))
            return trim(line.substr(colon + 1));
    }
    return std::nullopt;
}

std::optional<std::uint64_t> findContentLength(std::string_view head)
{
    const std::optional<std::string_view> value = findFieldValue(head, "Content-Length");
    std::uint64_t length = 0;
    // The body limit is not applied here, so the result can exceed kMaxRequestBodyBytes.
    if (!value || readContentLength(*value, length) != HeadFault::None)
        return std::nullopt;
    return length;
}

std::vector<std::string_view> splitFieldList(std::string_view value)
{
    std::vector<std::string_view> pieces;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        // Without a comma, substr up to npos takes the whole rest. Quotes have no meaning here: a
        // comma inside a quoted string splits as well.
        std::string_view piece = value.substr(0, comma);
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        const std::size_t first = piece.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        piece = piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
        pieces.push_back(piece);
    }
    return pieces;
}

bool fieldListHasToken(std::string_view value, std::string_view token)
{
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view piece = trim(value.substr(0, comma));
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        // The whole piece must match: "keep-alive, Upgrade" holds "upgrade" but not "keep". An
        // empty token is not found in any list.
        if (!piece.empty() && equalsIgnoringCase(piece, token))
            return true;
    }
    return false;
}

} // namespace Net::detail
