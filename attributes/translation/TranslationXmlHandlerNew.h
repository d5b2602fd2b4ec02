#pragma once

#include "attributes/xml/XmlHandler.h"

#include <cstdint>
#include <string>

class ITranslationReceiver;

// Reads the XML translation format for the expat-based parser:
//
//   <LanguageTable><language key="de">Deutsch</language>...</LanguageTable>
//   <StringTable><String Key="Cancel"><de>Abbrechen</de>...</String>...</StringTable>
//
// Both tables may stand at any depth; other elements are passed over, their content still read.
// Languages (when registered) and translations go to the receiver; a "language" outside the
// language table, a "String" outside the string table, or the receiver's kStopParse stop the parse.
// In keys and translations "\n" and "\t" stand for a line feed and a tab. Empty names and texts
// are dropped.
class TranslationXmlHandlerNew : public XmlHandler {
public:
    // The receiver is borrowed and must outlive the parse.
    TranslationXmlHandlerNew(ITranslationReceiver& receiver, bool registerLanguages);

    void startElement(INewXmlParser* parser, const char* name, const char** attributes) override;
    void endElement(INewXmlParser* parser, const char* name) override;
    void characterData(INewXmlParser* parser, const char* text, std::int32_t length) override;

    // "\n" and "\t" replaced by a line feed and a tab.
    static void unescape(std::u16string& text);

private:
    enum class State { Outside, InLanguageTable, InLanguage, InStringTable, InString };

    void startLanguage(INewXmlParser* parser, const char** attributes);
    void startString(INewXmlParser* parser, const char** attributes);
    void endTranslation(INewXmlParser* parser, const char* code);
    [[nodiscard]] std::u16string collectedText() const;
    void clearText() { m_text.clear(); }

    ITranslationReceiver& m_receiver;
    bool m_registerLanguages;
    State m_state = State::Outside;
    // UTF-8, as received.
    std::string m_text;
    std::string m_languageCode;
    std::u16string m_stringKey;
};
