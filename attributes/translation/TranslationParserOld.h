#pragma once

#include "core/text/String.h"

#include <cstdint>
#include <string>

class ITranslationReceiver;

// Reads the older 8-bit translation format:
//
//   <Translation>
//     <LanguageTable><language key="de">Deutsch</language></LanguageTable>
//     <StringTable><String Key="Cancel"><de>Abbrechen</de></String></StringTable>
//   </Translation>
//
// "Translation" containers may nest (up to kMaxDepth); comments and processing instructions are
// passed over. Values and texts take the escapes \" \< \\ \n \t. Texts are Windows-1252 bytes,
// mapped to Mac Roman and read in it, except under the language "jp" (any case), whose bytes are
// Shift-JIS and are taken as they are. The first error ends the parse: its message, the line
// (line breaks passed between items, from 0) and a formatted excerpt of the source describe it.
class TranslationParserOld {
public:
    // Every name, attribute value, comment, processing instruction and text must be shorter.
    static constexpr std::int32_t kWorkBufferBytes = 32000;
    static constexpr std::int32_t kMaxAttributes = 8;
    // Nested "Translation" containers.
    static constexpr std::int32_t kMaxDepth = 64;

    // The receiver and the data are borrowed and must outlive the parser.
    TranslationParserOld(
        ITranslationReceiver& receiver, const std::uint8_t* data, std::int32_t sizeBytes, bool registerLanguages);
    TranslationParserOld(const TranslationParserOld&) = delete;
    TranslationParserOld& operator=(const TranslationParserOld&) = delete;

    // The whole data; false at the first error.
    [[nodiscard]] bool parse();

    // The first error's message; empty when none was recorded.
    [[nodiscard]] const std::string& getErrorText() const { return m_errorText; }
    [[nodiscard]] std::int32_t getLine() const { return m_line; }
    // The message, two line feeds, up to a few lines before the error position,
    // "  <====== HERE ======  " and up to 200 bytes after it (8-bit text).
    [[nodiscard]] String getFormattedError() const;

private:
    struct StartTag {
        std::string name;
        std::int32_t attributeCount = 0;
        std::string attributeName;
        std::string attributeValue;
        bool isEmpty = false;
    };
    enum class TextOutcome { Read, Failed, TooLong };

    [[nodiscard]] bool readContent(const std::string* elementName, std::int32_t depth);
    [[nodiscard]] bool readItem(
        const std::string* elementName, std::int32_t depth, std::int32_t textStart, bool& ended);
    [[nodiscard]] bool readElement(std::int32_t depth);
    [[nodiscard]] bool applyElementRule(const StartTag& tag, std::int32_t depth);
    [[nodiscard]] bool readTopLevelElement(const StartTag& tag, std::int32_t depth);
    [[nodiscard]] bool readElementContent(const StartTag& tag, std::int32_t depth);
    [[nodiscard]] TextOutcome readTextRun();
    [[nodiscard]] bool applyTextRule(const std::string& text);
    [[nodiscard]] bool readEndTag(const std::string* elementName, bool& ended);
    [[nodiscard]] bool readStartTag(StartTag& tag);
    [[nodiscard]] bool readAttribute(StartTag& tag);
    [[nodiscard]] bool passOver(const char* terminator, const char* tooLong, const char* notClosed);

    [[nodiscard]] bool readName(std::string& name);
    // Up to the closing double quote (or the end of the data), escapes applied.
    [[nodiscard]] bool readValue(std::string& value);
    void passOverWhiteSpace(bool countLines);
    [[nodiscard]] bool fail(const char* message);

    [[nodiscard]] bool atEnd() const { return m_position >= m_size; }
    [[nodiscard]] char current() const { return atEnd() ? '\0' : static_cast<char>(m_data[m_position]); }
    [[nodiscard]] char peek(std::int32_t offset) const;
    [[nodiscard]] bool isJapanese() const;

    ITranslationReceiver& m_receiver;
    const std::uint8_t* m_data;
    std::int32_t m_size;
    std::int32_t m_position = 0;
    std::string m_errorText;
    std::int32_t m_errorPosition = 0;
    std::int32_t m_line = 0;
    bool m_inLanguageTable = false;
    bool m_inStringTable = false;
    bool m_keepWhiteSpace = false;
    const std::string* m_stringKey = nullptr;
    const std::string* m_languageCode = nullptr;
    bool m_registerLanguages;
};
