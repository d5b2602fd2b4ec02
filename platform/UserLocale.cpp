/*
 * Turns locale environment variables into an ordered list of language tags, matches such a list
 * against the localisations on offer, and asks the C library for the measurement system. The
 * environment is read in thin wrappers, while preferredLanguagesFrom works on plain values. An
 * empty variable counts as unset throughout, and firstSet expresses the precedence between
 * variables.
 */
#include "platform/UserLocale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>

namespace Platform {

namespace {

bool isSet(const char* value)
{
    return value && *value;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" name no language.
std::string languageTag(std::string_view locale)
{
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return {};
    return std::string(locale);
}

// ICU supplies the name, so "de" gives "German". An unknown code gives an empty string, which
// preferredLocalizations never matches.
std::string englishLanguageName(const std::string& language)
{
    icu::UnicodeString name;
    icu::Locale(language.c_str()).getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string result;
    name.toUTF8String(result);
    // ICU echoes a code it does not know; that is no name.
    return result == language ? std::string() : result;
}

const char* firstSet(std::initializer_list<const char*> values)
{
    for (const char* value : values)
        if (isSet(value))
            return value;
    return nullptr;
}

} // namespace

std::vector<std::string> preferredLanguagesFrom(
    const char* language, const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* messages = firstSet({ lcAll, lcMessages, lang });
    const std::string messagesTag = messages ? languageTag(messages) : std::string();
    std::vector<std::string> tags;
    // A repeated tag keeps its first, more preferred place. Empty tags, from "::" or a "C" entry,
    // are dropped here.
    auto add = [&tags](std::string tag) {
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
    };
    // With LANGUAGE "de_AT:de" and LANG "en_US.UTF-8" the result is de_AT, de, en_US; with LANG
    // "C" it is empty.
    if (!messagesTag.empty() && isSet(language)) {
        std::string_view entries(language);
        while (!entries.empty()) {
            const std::size_t colon = entries.find(':');
            add(languageTag(entries.substr(0, colon)));
            // The last entry has no colon, so the view is emptied to end the loop.
            entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
        }
    }
    add(messagesTag);
    return tags;
}

std::vector<std::string> preferredLanguages()
{
    return preferredLanguagesFrom(
        std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::vector<std::string> preferredLocalizations(
    const std::vector<std::string>& available, const std::vector<std::string>& preferred)
{
    auto offered = [&available](const std::string& name) {
        return !name.empty() && std::find(available.begin(), available.end(), name) != available.end();
    };
    // Language order outweighs exactness: a match by English name for the first language beats a
    // whole-tag match for the second. "de_DE" tries "de_DE", "de", then "German".
    for (const std::string& tag : preferred) {
        const std::string language = tag.substr(0, tag.find('_'));
        for (const std::string& candidate : { tag, language, englishLanguageName(language) })
            if (offered(candidate))
                return { candidate };
    }
    return {};
}

std::optional<std::string> localeMeasurementSystem()
{
    const char* name = firstSet({ std::getenv("LC_ALL"), std::getenv("LC_MEASUREMENT"), std::getenv("LANG") });
    if (!name)
        return std::nullopt;
    // Opens the locale separately, so the process locale stays as it is; this fails when the name
    // is not installed.
    locale_t locale = newlocale(LC_MEASUREMENT_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return std::nullopt;
    // The C library's measurement item: 1 metric, 2 U.S. customary units.
    const char* item = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    // The item is a raw byte value, not a digit character. It must be read before freelocale,
    // since it points into the locale's data.
    const int system = item ? static_cast<unsigned char>(item[0]) : 0;
    freelocale(locale);
    if (system == 1)
        return "Metric";
    if (system == 2)
        return "U.S.";
    return std::nullopt;
}

} // namespace Platform
