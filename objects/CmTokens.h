#pragma once

#include "objects/CmObject.h"

#include <cstdint>
#include <string>

// Cuts a 16-bit text into tokens separated by any character of a delimiter set, from the front:
// runs of delimiters are passed over, so no empty token is given between them. Equality, order
// and hash go by the text (case-sensitive) against another CmTokens, else by identity and
// address. No archive or attribute form.
//
// Threads: one thread at a time.
class CmTokens : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmTokens, CmObject, "CmTokens")

    // What getLastDelimiter answers before the first token.
    static constexpr char16_t kInitialDelimiter = u'\n';

    CmTokens() = default;
    // The text is copied (null: the empty text); the cursor stands at its start.
    explicit CmTokens(const char16_t* text);
    // Take over text, token and last delimiter; the cursor goes back to the start.
    CmTokens(const CmTokens& other);
    CmTokens& operator=(const CmTokens& other);

    // The next token (delimiters: a zero-terminated set; null or empty means none). The text
    // belongs to the tokenizer and stays valid until the next call. At the end of the text, or
    // when only delimiters were left, the empty text.
    [[nodiscard]] const char16_t* nextToken(const char16_t* delimiters);
    // The delimiter that ended the last token: 0 when it ran to the end of the text or the end was
    // reached; unchanged when only delimiters were left.
    [[nodiscard]] char16_t getLastDelimiter() const { return m_lastDelimiter; }
    // Back to the start of the text.
    void rewind() { m_position = 0; }

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // hashString of the text.
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::u16string m_text;
    std::size_t m_position = 0;
    std::u16string m_token;
    char16_t m_lastDelimiter = kInitialDelimiter;
};
