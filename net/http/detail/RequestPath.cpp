/*
 * Brings a raw request target into the one form that paths are compared in, matches such a path
 * against a prefix, and escapes text for HTML. The order of the steps matters: the query is cut
 * off before decoding, so an escaped "?" stays in the path, and parent segments are resolved last,
 * so escaped dots and backslashes count too.
 */
#include "net/http/detail/RequestPath.h"

#include "core/detail/HexDigits.h"
#include "core/text/String.h"
#include "net/http/ResolveParentSegments.h"

#include <algorithm>

namespace Net::detail {

namespace {

bool decodeOnce(std::string_view escaped, std::string& plain)
{
    plain.clear();
    for (std::size_t index = 0; index < escaped.size(); ++index) {
        if (escaped[index] != '%') {
            plain.push_back(escaped[index]);
            continue;
        }
        const int high = index + 1 < escaped.size() ? Core::detail::HexDigits::valueOf(escaped[index + 1]) : -1;
        const int low = index + 2 < escaped.size() ? Core::detail::HexDigits::valueOf(escaped[index + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        // "%41" gives 4 * 16 + 1 = 65, "A". Decoded bytes are not looked at again, so "%2541" ends
        // as "%41".
        plain.push_back(static_cast<char>(high * 16 + low));
        index += 2;
    }
    return plain.find('\0') == std::string::npos;
}

bool isUtf8(const std::string& bytes)
{
    String text;
    // c_str() is read up to the first NUL; decodeOnce has already refused those, so the whole path
    // is checked.
    return text.fromUtf8(bytes.c_str());
}

} // namespace

bool prepareRequestPath(std::string_view target, std::string& path, std::string& query)
{
    const std::size_t mark = target.find('?');
    query = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark));
    if (!decodeOnce(target.substr(0, mark), path) || !isUtf8(path))
        return false;
    std::replace(path.begin(), path.end(), '\\', '/');
    return HTTP::resolveParentSegments(path);
}

bool pathBelowPrefix(const std::string& path, const std::string& prefix, std::string& rest)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest = path.substr(prefix.size());
    // Keeps the prefix "/files" from matching "/filesystem", while "/files" and "/files/a" pass.
    if (!rest.empty() && rest.front() != '/' && !prefix.empty() && prefix.back() != '/')
        return false;
    for (std::size_t start = 0; start <= rest.size();) {
        // Without a further slash find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view segment = std::string_view(rest).substr(start, end - start);
        if (segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string htmlEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped.push_back(character);
        }
    }
    return escaped;
}

} // namespace Net::detail
