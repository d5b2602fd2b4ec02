#include "attributes/translation/Translator.h"

#include "core/containers/TIterator.h"
#include "core/text/ConstString.h"
#include "files/environment/LanguageSettings.h"

#include <cstring>
#include <span>

namespace {

constexpr std::int32_t kLanguageCodeLength = 2;
constexpr char16_t kSameAsKey[] = u"=";
constexpr char16_t kPlaceholder[] = u"%s";

bool equalText(const char16_t* first, const char16_t* second)
{
    return std::u16string_view(first) == std::u16string_view(second);
}

bool sameLanguage(const char* first, const char* second)
{
    return std::strncmp(first, second, kLanguageCodeLength) == 0;
}

} // namespace

const char16_t* Translator::keep(std::u16string_view text)
{
    return m_wideTexts.emplace_back(text).c_str();
}

const char* Translator::keep(std::string_view text)
{
    return m_narrowTexts.emplace_back(text).c_str();
}

bool Translator::isCurrentCode(const char* code) const
{
    return std::strcmp(code, getCurrentLanguageCode()) == 0;
}

const char16_t* Translator::findEnglishText(const char16_t* key) const
{
    for (const EnglishText& entry : m_englishTexts)
        if (equalText(entry.key, key))
            return entry.text;
    return nullptr;
}

std::int32_t Translator::addLanguage(const char* code, const char16_t* name)
{
    if (!code || !name)
        return kStored;
    for (const Language& language : m_languages)
        if (sameLanguage(language.code, code))
            return kStored;
    m_languages.push_back(Language { keep(std::string_view(code)), keep(std::u16string_view(name)) });
    return kStored;
}

std::int32_t Translator::addTranslation(const char16_t* key, const char* code, const char16_t* text)
{
    if (!key || !code || !text)
        return kIgnored;
    if (!isCurrentCode(code)) {
        // English display texts that differ from their keys are kept for any current language.
        if (std::strcmp(code, LanguageSettings::getLanguageCode(LanguageSettings::kEnglish)) != 0
            || equalText(text, key))
            return kIgnored;
        m_englishTexts.push_back(EnglishText { keep(std::u16string_view(key)), keep(std::u16string_view(text)) });
        return kStored;
    }
    const bool sameAsKey = equalText(text, kSameAsKey);
    if (sameAsKey && findEnglishText(key))
        return kStored;
    const TransConstString lookupKey { key };
    if (m_table.contains(Table::Association { lookupKey, {} }))
        return kIgnored; // the first translation of a key wins
    const char16_t* keptKey = keep(std::u16string_view(key));
    const char16_t* keptText = sameAsKey ? keptKey : keep(std::u16string_view(text));
    if (!m_table.add(Table::Association { TransConstString { keptKey }, TransConstString { keptText } }))
        return kIgnored;
    return kStored;
}

const char16_t* Translator::translate(const char16_t* source)
{
    if (!source)
        return nullptr;
    if (!m_initialized || m_loadingOff)
        return source;
    if (!m_table.isEmpty()) {
        const auto& found = m_table.lookupKey(TransConstString { source });
        if (found.value.text)
            return found.value.text;
    }
    if (const char16_t* english = findEnglishText(source))
        return english;
    return source;
}

const char16_t* Translator::findSource(const char16_t* text) const
{
    if (!text || m_loadingOff)
        return nullptr;
    if (m_table.isEmpty()) {
        for (const EnglishText& entry : m_englishTexts)
            if (equalText(entry.text, text))
                return entry.key;
        return nullptr;
    }
    const auto entries = m_table.newIterator();
    for (entries->first(); !entries->done(); entries->next())
        if (equalText(entries->current().value.text, text))
            return entries->current().key.text;
    return nullptr;
}

std::unique_ptr<std::vector<Translator::Candidate>> Translator::findCandidates(const char16_t* text) const
{
    if (!text || text[0] == 0)
        return nullptr;
    std::unique_ptr<std::vector<Candidate>> result;
    std::vector<Candidate> placeholders;
    std::size_t longest = 0;
    const std::u16string_view wanted(text);
    const auto entries = m_table.newIterator();
    for (entries->first(); !entries->done(); entries->next()) {
        const std::u16string_view key(entries->current().key.text);
        const auto common = static_cast<std::size_t>(
            std::mismatch(key.begin(), key.end(), wanted.begin(), wanted.end()).first - key.begin());
        if (common == 0)
            continue;
        const Candidate candidate { entries->current().key.text, entries->current().value.text };
        if (key.substr(common).starts_with(kPlaceholder))
            placeholders.push_back(candidate);
        if (!result)
            result = std::make_unique<std::vector<Candidate>>();
        if (common > longest) {
            longest = common;
            result->assign(1, candidate);
        } else if (common == longest) {
            result->push_back(candidate);
        }
    }
    // Placeholder candidates stand first, the last collected at the front.
    for (const Candidate& candidate : placeholders)
        result->insert(result->begin(), candidate);
    return result;
}

const char* Translator::getLanguageKey(std::int32_t index) const
{
    return index >= 0 && index < countLanguages() ? m_languages[std::size_t(index)].code : nullptr;
}

const char16_t* Translator::getLanguageName(std::int32_t index) const
{
    return index >= 0 && index < countLanguages() ? m_languages[std::size_t(index)].name : nullptr;
}

std::int32_t Translator::getLanguageIndex() const
{
    for (std::int32_t index = 0; m_currentCode && index < countLanguages(); ++index)
        if (std::strcmp(m_languages[std::size_t(index)].code, m_currentCode) == 0)
            return index;
    return 0;
}

const char* Translator::getCurrentLanguageCode() const
{
    return m_currentCode ? m_currentCode : systemLanguageCode();
}

std::int32_t Translator::getLanguageCode(char* buffer)
{
    if (!buffer)
        return kResultOk;
    // Codes are two letters; a longer code given by a caller never overruns the buffer.
    std::strncpy(buffer, getCurrentLanguageCode(), kLanguageCodeLength);
    buffer[kLanguageCodeLength] = 0;
    return kResultOk;
}

std::int32_t Translator::translateInto(const char16_t* source, char16_t* destination, std::int32_t capacity)
{
    if (!source || !destination || capacity <= 0)
        return kInvalidArgument;
    const std::span<char16_t> buffer(destination, static_cast<std::size_t>(capacity));
    if (const char16_t* translation = translate(source))
        static_cast<void>(ConstString(translation).copyTo16(buffer)); // clipped to the buffer
    else
        buffer[0] = 0;
    buffer[buffer.size() - 1] = 0;
    return kResultOk;
}
