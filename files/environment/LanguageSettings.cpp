/*
 * Finds the interface language and translates between language indexes, codes and names through
 * one fixed table. An explicitly set language wins; otherwise the system language is worked out
 * once from the localisations preferred for the module's bundle, then kept. That search also sets
 * the system code page, as part of the same step. Atomic flags let later calls read the results
 * without taking the lock.
 */
#include "files/environment/LanguageSettings.h"

#include "core/base/Singleton.h"
#include "core/text/CodePage.h"
#include "files/environment/OwnBundle.h"
#include "files/environment/detail/SystemText.h"
#include "platform/UserLocale.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <string_view>

namespace {

constinit std::atomic<LanguageSettings*> g_settings { nullptr };

// The two codes differ only where a bundle's name for the language is not the code handed to
// callers.
struct Language {
    const char* matchingCode; // how a bundle localisation may name it
    const char* code;
    const char16_t* name;
};

// A row's position is its language index, so the order must agree with the LanguageSettings
// constants, and inserting a row shifts every later index. The array takes its size from
// kLanguageCount: missing rows would hold null pointers.
constexpr Language kLanguages[LanguageSettings::kLanguageCount] = {
    { "us", "us", u"English" },
    { "de", "de", u"German" },
    { "fr", "fr", u"French" },
    { "jp", "jp", u"Japanese" },
    { "es", "es", u"Spanish" },
    { "it", "it", u"Italian" },
    { "ar", "ar", u"Arabic" },
    { "bg", "bg", u"Bulgarian" },
    { "ca", "ca", u"Catalan" },
    { "zh_CN", "zh", u"Chinese" },
    { "cs", "cs", u"Czech" },
    { "da", "da", u"Danish" },
    { "el", "el", u"Greek" },
    { "fi", "fi", u"Finnish" },
    { "he", "he", u"Hebrew" },
    { "hu", "hu", u"Hungarian" },
    { "is", "is", u"Icelandic" },
    { "ko", "ko", u"Korean" },
    { "nl", "nl", u"Dutch" },
    { "no", "no", u"Norwegian" },
    { "pl", "pl", u"Polish" },
    { "pt", "pt", u"Portuguese" },
    { "ro", "ro", u"Romanian" },
    { "ru", "ru", u"Russian" },
    { "hr", "hr", u"Croatian" },
    { "sr", "sr", u"Serbian" },
    { "sk", "sk", u"Slovak" },
    { "sq", "sq", u"Albanian" },
    { "sv", "sv", u"Swedish" },
    { "th", "th", u"Thai" },
    { "tr", "tr", u"Turkish" },
    { "ur", "ur", u"Urdu" },
    { "id", "id", u"Indonesian" },
    { "uk", "uk", u"Ukrainian" },
    { "be", "be", u"Belarusian" },
    { "sl", "sl", u"Slovenian" },
    { "et", "et", u"Estonian" },
    { "lv", "lv", u"Latvian" },
    { "lt", "lt", u"Lithuanian" },
    { "fa", "fa", u"Farsi" },
    { "vi", "vi", u"Vietnamese" },
    { "hy", "hy", u"Armenian" },
    { "az", "az", u"Azeri" },
    { "eu", "eu", u"Basque" },
    { "mk", "mk", u"Macedonian" },
    { "af", "af", u"Afrikaans" },
    { "fo", "fo", u"Faeroese" },
    { "hi", "hi", u"Hindi" },
    { "ms", "ms", u"Malay" },
    { "bp", "bp", u"Brazilian Portuguese" },
};

bool isTableIndex(std::int32_t index)
{
    return index >= 0 && index < LanguageSettings::kLanguageCount;
}

// Matching codes are ASCII, the same bytes in every system code page.
bool equalsAscii(std::u16string_view text, std::string_view ascii)
{
    // Comparing both ranges to their ends makes a mere prefix fail.
    return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
        [](char16_t unit, char byte) { return unit == static_cast<unsigned char>(byte); });
}

// The row that the localisation names, by English name first, then by matching code; -1 when none.
std::int32_t matchLocalization(const String& localization)
{
    // Works on a copy, because the conversion changes the text in place.
    String text(localization);
    if (!text.convertTo16Bit(CodePage::System))
        return -1;
    const std::u16string_view name(text.text16(), static_cast<std::size_t>(text.length()));
    // The names are tried over the whole table before any code. "zh_CN" equals no name, so the
    // second pass finds it in row 9; a plain "zh" matches neither and gives -1.
    for (std::int32_t index = 0; index < LanguageSettings::kLanguageCount; ++index)
        if (name == kLanguages[index].name)
            return index;
    for (std::int32_t index = 0; index < LanguageSettings::kLanguageCount; ++index)
        if (equalsAscii(name, kLanguages[index].matchingCode))
            return index;
    return -1;
}

std::vector<String> ownBundlePreferredLocalizations()
{
    // Without a bundle the list is empty, and the system language then becomes English.
    const std::shared_ptr<const Platform::Bundle> bundle = getOwnBundle();
    if (!bundle)
        return {};
    std::vector<String> localizations;
    for (const std::string& name :
        Platform::preferredLocalizations(bundle->copyLocalizations(), Platform::preferredLanguages()))
        localizations.push_back(Files::detail::textFromSystemBytes(name));
    return localizations;
}

} // namespace

LanguageSettings& LanguageSettings::instance()
{
    LanguageSettings* settings = processObject(g_settings);
    assert(settings && "the language settings are gone once the module unloaded");
    return *settings;
}

std::int32_t LanguageSettings::getSystemLanguage()
{
    // Once the language is found, this path avoids the lock.
    if (m_systemLanguageFound.load())
        return m_systemLanguage.load();
    std::lock_guard locked(m_findLock);
    // Asked again under the lock, since another thread may have finished the search while this one
    // waited. Without it the search and the code page change would run twice.
    if (m_systemLanguageFound.load())
        return m_systemLanguage.load();
    return adoptSystemLanguage(ownBundlePreferredLocalizations());
}

std::int32_t LanguageSettings::getLanguage()
{
    // With a chosen language the system search is not started from here, so this call leaves the
    // system code page alone.
    return m_chosenLanguageSet.load() ? m_chosenLanguage.load() : getSystemLanguage();
}

void LanguageSettings::setLanguage(std::int32_t index)
{
    // The index is stored before its flag, so a thread that sees the flag set also sees the index.
    // The index is not range-checked; one outside the table gets empty texts from getLanguageCode
    // and getLanguageName.
    m_chosenLanguage.store(index);
    m_chosenLanguageSet.store(true);
}

std::int32_t LanguageSettings::adoptSystemLanguage(const std::vector<String>& preferredLocalizations)
{
    // Stays English when no localisation matches a row.
    std::int32_t language = kEnglish;
    for (const String& localization : preferredLocalizations) {
        const std::int32_t match = matchLocalization(localization);
        if (match >= 0)
            language = match;
    }
    // Done before the found flag is set, so whoever takes the unlocked path in getSystemLanguage
    // finds the code page in place. Japanese gets its own page; the other languages share
    // MacRoman.
    setSystemCodePage(language == kJapanese ? SystemCodePage::ShiftJisX0213 : SystemCodePage::MacRoman);
    m_systemLanguage.store(language);
    m_systemLanguageFound.store(true);
    return language;
}

const char* LanguageSettings::getLanguageCode(std::int32_t index)
{
    // An index outside the table answers an empty text, never null.
    return isTableIndex(index) ? kLanguages[index].code : "";
}

const char16_t* LanguageSettings::getLanguageName(std::int32_t index)
{
    return isTableIndex(index) ? kLanguages[index].name : u"";
}

// Compares the code column exactly, case included: "zh" gives 9, while "zh_CN" falls back to
// English. An unknown code therefore cannot be told from "us" by the result.
std::int32_t LanguageSettings::findLanguageCode(const char* code)
{
    if (!code)
        return kEnglish;
    for (std::int32_t index = 0; index < kLanguageCount; ++index)
        if (std::strcmp(code, kLanguages[index].code) == 0)
            return index;
    return kEnglish;
}

std::int32_t LanguageSettings::findLanguageName(const char16_t* name)
{
    // Must come before the view is built, as a string view cannot be made from a null pointer.
    if (!name)
        return kEnglish;
    for (std::int32_t index = 0; index < kLanguageCount; ++index)
        if (std::u16string_view(name) == kLanguages[index].name)
            return index;
    return kEnglish;
}
