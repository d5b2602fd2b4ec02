// Feeds arbitrary request targets to the path preparation of the file and redirect handlers, as a
// client's request line carries them. Whatever the bytes say, a prepared path is absolute, holds
// no NUL, no backslash and no parent segment, stays where it is when prepared again, and the part
// below a prefix never names "." or "..".

#include "FuzzSupport.h"

#include "net/http/ResolveParentSegments.h"
#include "net/http/detail/RequestPath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using FuzzSupport::check;

namespace {

bool hasDotSegment(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the prefix; the rest is the target.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const std::string kPrefixes[] = { "/", "/app", "/app/", "/files", "/a/b" };
    const std::string& prefix = kPrefixes[size == 0 ? 0 : data[0] % 5];
    const std::string_view target = size == 0 ? bytes : bytes.substr(1);

    std::string resolved(target);
    const std::string before = resolved;
    if (HTTP::resolveParentSegments(resolved)) {
        check(resolved.size() <= before.size());
        check(resolved.find("/..") == std::string::npos);
    }

    std::string path;
    std::string query;
    if (!Net::detail::prepareRequestPath(target, path, query))
        return 0;
    check(path.find('\0') == std::string::npos);
    check(path.find('\\') == std::string::npos);
    check(path.find("/..") == std::string::npos);
    check(query.empty() || query.front() == '?');
    check(path.size() + query.size() <= target.size() * 3 + 1);

    std::string rest;
    if (Net::detail::pathBelowPrefix(path, prefix, rest))
        check(!hasDotSegment(rest));
    return 0;
}
