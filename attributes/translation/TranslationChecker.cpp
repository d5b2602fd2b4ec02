/*
 * Runs translation data through the normal parser with itself as the receiver, so nothing is
 * stored. addTranslation compares placeholders and stops the parse at the first difference; check
 * then uses the mismatch flag to choose the message.
 */
#include "attributes/translation/TranslationChecker.h"

#include "attributes/detail/TranslationData.h"
#include "core/base/Singleton.h"

#include <string_view>

namespace {

constinit std::atomic<TranslationChecker*> s_instance { nullptr };

constexpr char16_t kSameAsKey[] = u"=";

} // namespace

TranslationChecker& TranslationChecker::instance()
{
    TranslationChecker* checker = processObject(s_instance);
    checker->m_mismatch = false;
    return *checker;
}

bool TranslationChecker::check(const void* data, std::int32_t sizeBytes, String* message, std::int32_t* line)
{
    using namespace Attributes::detail;
    // Cleared before parsing, so that afterwards it tells a stop by addTranslation from an error
    // in the data.
    m_mismatch = false;
    TranslationParseError error;
    if (parseTranslationData(
            static_cast<const std::uint8_t*>(data), sizeBytes, *this, RegisterLanguages::Yes, ShowErrors::No, &error))
        return true;
    if (message) {
        if (m_mismatch)
            message->format("printf mismatch at line %d", static_cast<int>(error.line));
        else
            *message = error.text;
    }
    if (line)
        *line = error.line;
    return false;
}

std::int32_t TranslationChecker::addLanguage(const char* /*code*/, const char16_t* /*name*/)
{
    return kStored;
}

std::int32_t TranslationChecker::addTranslation(const char16_t* key, const char* /*code*/, const char16_t* text)
{
    if (!key || !text)
        return kStored;
    const std::u16string_view keyText(key);
    const std::u16string_view translation(text);
    // A lone "=" has no placeholders to compare and is accepted whatever the key holds.
    if (translation == kSameAsKey)
        return kStored;
    std::size_t searchFrom = 0;
    // Pairs the percent signs in order. For the key "%d of %s" and the text "%d von %d", the first
    // pair gives d and d, the second s and d, which stops the parse.
    for (std::size_t keyPercent = keyText.find(u'%'); keyPercent != std::u16string_view::npos;
         keyPercent = keyText.find(u'%', keyPercent + 1)) {
        const std::size_t textPercent = translation.find(u'%', searchFrom);
        const char16_t expected = keyPercent + 1 < keyText.size() ? keyText[keyPercent + 1] : u'\0';
        const char16_t found = textPercent != std::u16string_view::npos && textPercent + 1 < translation.size()
            ? translation[textPercent + 1]
            : u'\0';
        // Only a letter after the key's sign has to match: in "50% off" a space follows, so
        // nothing is demanded.
        if (expected != found && ConstString::isAlphaChar(expected)) {
            m_mismatch = true;
            return kStopParse;
        }
        searchFrom = textPercent != std::u16string_view::npos ? textPercent + 1 : 0;
    }
    return kStored;
}
