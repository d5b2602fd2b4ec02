/*
 * Orders path texts unit by unit and takes volume paths apart, working on the text alone without
 * looking at a disk.
 */
#include "files/paths/PathText.h"

#include "core/text/String.h"

#include <algorithm>

namespace PathText {

std::int32_t compare(const ConstString& first, const ConstString& second, std::int32_t count, CaseMode mode)
{
    String firstWide(first);
    String secondWide(second);
    const char16_t* a = firstWide.text16();
    const char16_t* b = secondWide.text16();
    const std::int32_t shorter = std::min(firstWide.length(), secondWide.length());
    const std::int32_t limit = count < 0 ? shorter : std::min(count, shorter);
    for (std::int32_t index = 0; index < limit; ++index) {
        char16_t x = a[index];
        char16_t y = b[index];
        if (x != y && mode == CaseMode::Insensitive) {
            x = ConstString::toLowerChar(x);
            y = ConstString::toLowerChar(y);
        }
        if (x == y)
            continue;
        // By plain unit value a blank (0x20) would precede "/" (0x2F); this rule puts "/a/b"
        // before "/a b", so a folder's contents stay together.
        if (x == u'/')
            return -1;
        if (y == u'/')
            return 1;
        return x > y ? 1 : -1;
    }
    // With count 2, "abc" and "abd" are equal; with count 5, "abc" and "abcd" agree for 3 units
    // and the length decides.
    if (count >= 0 && limit == count)
        return 0;
    if (firstWide.length() == secondWide.length())
        return 0;
    return firstWide.length() < secondWide.length() ? -1 : 1;
}

bool splitVolumePath(const ConstString& text, String& volumeName, String& rest)
{
    const ConstString prefix(kVolumesFolder);
    if (!text.startsWith(prefix))
        return false;
    const std::int32_t nameStart = prefix.length();
    const std::int32_t slash = text.findNext(nameStart, u'/');
    const std::int32_t nameEnd = slash < 0 ? text.length() : slash;
    // Both outputs are cleared before text is read, so neither may be the string behind text.
    // "/Volumes/Disk/a/b" gives "Disk" and "a/b".
    volumeName.assign(u"");
    rest.assign(u"");
    if (nameEnd > nameStart)
        static_cast<void>(text.extract(volumeName, nameStart, nameEnd - nameStart));
    if (slash >= 0 && slash + 1 < text.length())
        static_cast<void>(text.extract(rest, slash + 1));
    return true;
}

} // namespace PathText
