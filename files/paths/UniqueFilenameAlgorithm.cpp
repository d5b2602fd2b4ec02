/*
 * Finds a free file name by adding a number to the stem and asking the client whether each
 * candidate is valid and exists. One algorithm drops an old number and searches by doubling and
 * halving; the other counts upwards from it. Both set the output to "?" and return false when they
 * give up.
 */
#include "files/paths/UniqueFilenameAlgorithm.h"

#include "core/text/String.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Held in 64 bits so that doubling or adding one can pass the limit without overflow and then be
// rejected.
constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();

// Splits "stem-12" into "stem" and 12; nothing for a stem without such a suffix (or one too large).
std::optional<std::int64_t> takeNumberSuffix(String& stem)
{
    const std::int32_t digits = stem.getTrailingNumberIndex();
    if (digits < 1 || !stem.isCharAt(digits - 1, u'-'))
        return std::nullopt;
    std::int64_t number = 0;
    if (!stem.scanInt64(number, digits, false) || number > kLargestNumber)
        return std::nullopt;
    stem.remove(digits - 1);
    return number;
}

String numbered(const String& stem, std::int64_t number)
{
    String name(stem);
    String suffix;
    // At least two digits: 1 gives "-01", 123 gives "-123".
    suffix.format("-%02u", unsigned(number));
    name.append(suffix);
    return name;
}

bool giveUp(String& out)
{
    out.assign(u"?");
    return false;
}

} // namespace

bool UniqueFilenameAlgorithm::makeUnique(
    IUniqueFilenameClient& client, const String& givenStem, const String& extension, String& out) const
{
    String stem(givenStem);
    static_cast<void>(takeNumberSuffix(stem));
    if (!client.isNameValid(stem, extension))
        return giveUp(out);
    if (!client.exists(stem, extension)) {
        out = stem;
        return true;
    }
    // Free when a candidate is valid and does not exist; invalid candidates end the search.
    bool failed = false;
    // False means either free or failed, so failed must be checked before a false result is
    // trusted.
    auto taken = [&](std::int64_t number) {
        const String candidate = numbered(stem, number);
        if (number > kLargestNumber || !client.isNameValid(candidate, extension)) {
            failed = true;
            return false;
        }
        return client.exists(candidate, extension);
    };
    if (!taken(1))
        return failed ? giveUp(out) : (out = numbered(stem, 1), true);
    std::int64_t free = 2;
    std::int64_t used = 1;
    // With 1 to 5 taken, 2 and 4 are taken and 8 is free, leaving used 4 and free 8.
    while (taken(free)) {
        used = free;
        free *= 2;
    }
    if (failed)
        return giveUp(out);
    // used stays a taken number and free an available one: 6 is free, 5 is taken, so 6 wins. With
    // gaps the result need not be the lowest free number.
    while (free > used + 1) {
        const std::int64_t middle = (used + free) / 2;
        (taken(middle) ? used : free) = middle;
        if (failed)
            return giveUp(out);
    }
    out = numbered(stem, free);
    return true;
}

bool IncrementFilenameAlgorithm::makeUnique(
    IUniqueFilenameClient& client, const String& givenStem, const String& extension, String& out) const
{
    String stem(givenStem);
    // "song-07" continues at "song-08" and "song" at "song-01"; the bare stem is not tried.
    const std::int64_t start = takeNumberSuffix(stem).value_or(0);
    for (std::int64_t number = start + 1; number <= kLargestNumber; ++number) {
        const String candidate = numbered(stem, number);
        if (!client.isNameValid(candidate, extension))
            return giveUp(out);
        if (!client.exists(candidate, extension)) {
            out = candidate;
            return true;
        }
    }
    return giveUp(out);
}
