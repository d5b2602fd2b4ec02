/*
 * Answers character-set questions from fixed language indexes and byte ranges, without any state.
 */
#include "files/environment/LanguageCharacterSets.h"

#include "files/environment/LanguageSettings.h"

namespace {

constexpr std::int32_t kJapanese = LanguageSettings::kJapanese;
constexpr std::int32_t kChinese = LanguageSettings::kChinese;
constexpr std::int32_t kKorean = LanguageSettings::kKorean;

// Both ends belong to the range.
bool isWithin(std::uint8_t byte, std::uint8_t first, std::uint8_t last)
{
    return byte >= first && byte <= last;
}

} // namespace

bool isAsianLanguage(std::int32_t language)
{
    return language == kJapanese || language == kChinese || language == kKorean;
}

// The same byte can differ by language: 0xA5 starts a pair in Chinese and Korean but stands alone
// in Japanese. Unknown indexes answer false.
bool isLeadByte(std::int32_t language, std::uint8_t byte)
{
    switch (language) {
    case kJapanese:
        return isWithin(byte, 0x81, 0x9F) || isWithin(byte, 0xE0, 0xFC);
    case kChinese:
        return isWithin(byte, 0x81, 0xFC);
    case kKorean:
        return isWithin(byte, 0x81, 0xBF);
    default:
        return false;
    }
}
