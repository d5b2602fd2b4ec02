#include "attributes/translation/TranslationXmlHandlerNew.h"

#include "attributes/translation/ITranslationReceiver.h"
#include "attributes/xml/INewXmlParser.h"
#include "core/text/String.h"

#include <cstring>

namespace {

bool isNamed(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

// The value of the first attribute of that name with a value; null when none.
const char* attributeValue(const char** attributes, const char* name)
{
    for (; attributes && attributes[0] && attributes[1]; attributes += 2)
        if (isNamed(attributes[0], name))
            return attributes[1];
    return nullptr;
}

std::u16string fromUtf8(const std::string& text)
{
    String converted;
    if (text.empty() || !converted.fromUtf8(text.c_str()))
        return {};
    return std::u16string(converted.text16(), static_cast<std::size_t>(converted.length()));
}

} // namespace

TranslationXmlHandlerNew::TranslationXmlHandlerNew(ITranslationReceiver& receiver, bool registerLanguages)
    : m_receiver(receiver)
    , m_registerLanguages(registerLanguages)
{ }

void TranslationXmlHandlerNew::unescape(std::u16string& text)
{
    for (std::size_t index = 0; index + 1 < text.size(); ++index) {
        if (text[index] != u'\\')
            continue;
        const char16_t escaped = text[index + 1];
        if (escaped == u'n' || escaped == u't')
            text.replace(index, 2, 1, escaped == u'n' ? u'\n' : u'\t');
    }
}

void TranslationXmlHandlerNew::startElement(INewXmlParser* parser, const char* name, const char** attributes)
{
    if (m_state == State::InString) {
        clearText(); // a translation element begins, whatever its name
        return;
    }
    if (isNamed(name, "LanguageTable"))
        m_state = State::InLanguageTable;
    else if (isNamed(name, "language"))
        startLanguage(parser, attributes);
    else if (isNamed(name, "StringTable"))
        m_state = State::InStringTable;
    else if (isNamed(name, "String"))
        startString(parser, attributes);
}

void TranslationXmlHandlerNew::startLanguage(INewXmlParser* parser, const char** attributes)
{
    const char* code = attributeValue(attributes, "key");
    const bool inTable = m_state == State::InLanguageTable;
    if (inTable)
        m_state = State::InLanguage;
    if (!inTable || !code) {
        parser->stop();
        return;
    }
    m_languageCode = code;
}

void TranslationXmlHandlerNew::startString(INewXmlParser* parser, const char** attributes)
{
    if (m_state != State::InStringTable) {
        parser->stop();
        return;
    }
    // A "String" without a key keeps the one before.
    if (const char* key = attributeValue(attributes, "Key")) {
        m_stringKey = fromUtf8(key);
        unescape(m_stringKey);
    }
    m_state = State::InString;
}

void TranslationXmlHandlerNew::endElement(INewXmlParser* parser, const char* name)
{
    if (isNamed(name, "String")) {
        m_state = State::InStringTable;
        clearText();
        return;
    }
    switch (m_state) {
    case State::InLanguageTable:
    case State::InStringTable:
        m_state = State::Outside;
        break;
    case State::InLanguage:
        if (!isNamed(name, "language")) {
            parser->stop();
            break;
        }
        if (const std::u16string languageName = collectedText();
            m_registerLanguages && !m_languageCode.empty() && !languageName.empty())
            static_cast<void>(m_receiver.addLanguage(m_languageCode.c_str(), languageName.c_str())); // always kStored
        m_state = State::InLanguageTable;
        break;
    case State::InString:
        endTranslation(parser, name);
        break;
    case State::Outside:
        break;
    }
    clearText();
}

void TranslationXmlHandlerNew::endTranslation(INewXmlParser* parser, const char* code)
{
    std::u16string translation = collectedText();
    if (m_stringKey.empty() || translation.empty())
        return;
    unescape(translation);
    if (m_receiver.addTranslation(m_stringKey.c_str(), code, translation.c_str()) == ITranslationReceiver::kStopParse)
        parser->stop();
}

void TranslationXmlHandlerNew::characterData(INewXmlParser* /*parser*/, const char* text, std::int32_t length)
{
    if ((m_state == State::InLanguage || m_state == State::InString) && text && length > 0)
        m_text.append(text, static_cast<std::size_t>(length));
}

std::u16string TranslationXmlHandlerNew::collectedText() const
{
    return fromUtf8(m_text);
}
