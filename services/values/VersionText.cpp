/*
 * Writes three numbers as dotted text and reads them back, as separate integers or folded into one
 * float. The float form builds on parseVersion and uses its part count to tell a missing part from
 * one that is 0.
 */
#include "services/values/VersionText.h"

#include "core/text/String.h"
#include "objects/CmArray.h"
#include "objects/CmString.h"
#include "objects/SplitString.h"

#include <array>

void formatVersion(String& text, std::int32_t major, std::int32_t minor, std::int32_t patch)
{
    text.format(u"%d.%d.%d", major, minor, patch);
}

std::int32_t parseVersion(const char16_t* text, std::int32_t& major, std::int32_t& minor, std::int32_t& patch)
{
    major = minor = patch = 0;
    auto parts = makeObject<CmArray>();
    const std::int32_t count = splitString(text, *parts, u'.', false, false);
    if (count < 1)
        return -1;
    const std::array<std::int32_t*, 3> numbers { &major, &minor, &patch };
    // Parts after the third are not read, but they still count in the result.
    for (std::int32_t index = 0; index < count && index < std::int32_t(numbers.size()); ++index) {
        if (const auto* part = castObject<CmString>(parts->at(index)))
            static_cast<void>(part->scanInt32(*numbers[std::size_t(index)], 0, true)); // no number: 0 stays
    }
    return count;
}

bool parseVersionFloat(const char16_t* text, float& number)
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    const std::int32_t parts = parseVersion(text, major, minor, patch);
    if (parts < 1 || major < 0)
        return false;
    // A larger minor would carry into the major: 1.10 would come out as 2.
    if (parts >= 2 && (minor < 0 || minor > 9))
        return false;
    if (parts >= 3 && (patch < 0 || patch > 99))
        return false;
    // Minor takes the first decimal and patch the next two, so 1.2.5 gives 1 + 0.2 + 0.005 =
    // 1.205.
    double version = major;
    if (parts >= 2)
        version += minor / 10.0;
    if (parts >= 3)
        version += patch / 1000.0;
    number = float(version);
    return true;
}
