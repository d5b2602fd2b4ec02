/*
 * Checks names and paths of archive members. A path's full text is split at "/" and each component
 * goes through the same UTF-16 name test, so single names and whole paths follow one rule.
 */
#include "files/archives/detail/MemberName.h"

#include "files/paths/FPath.h"

#include <algorithm>
#include <string>

namespace Files::detail {

bool isValidMemberName(const char16_t* name, std::int32_t length)
{
    // A null name becomes an empty view whatever its length, and the next test refuses it.
    const std::u16string_view text(name ? name : u"", name ? static_cast<std::size_t>(length) : 0);
    if (text.empty() || text == u"." || text == u"..")
        return false;
    return std::none_of(
        text.begin(), text.end(), [](char16_t unit) { return unit == u'/' || unit == u'\\' || unit == 0; });
}

bool isValidMemberName(const ConstString& name)
{
    if (name.isEmpty())
        return false;
    if (name.isWide())
        return isValidMemberName(static_cast<const char16_t*>(name.rawBuffer()), name.length());
    // Narrow text goes through a String copy to get UTF-16 units for the shared test.
    String copy(name);
    return isValidMemberName(copy.text16(), copy.length());
}

std::vector<String> splitMemberPath(const char16_t* path)
{
    std::vector<String> components;
    const std::u16string_view text(path ? path : u"");
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further "/" find answers npos, which min turns into the text's end. For "a//b"
        // the ranges are 0-1, 2-2 (empty, dropped) and 3-4; start then becomes 5 and ends the
        // loop.
        const std::size_t end = std::min(text.find(u'/', start), text.size());
        if (end > start)
            components.emplace_back(text.data() + start, static_cast<std::int32_t>(end - start), false);
        start = end + 1;
    }
    return components;
}

bool namesOnlyMembers(const FPath& path)
{
    String text;
    path.getFullPath(text);
    for (const String& component : splitMemberPath(text.text16()))
        if (!isValidMemberName(component))
            return false;
    // A text without components, such as "" or "/", also gets here.
    return true;
}

} // namespace Files::detail
