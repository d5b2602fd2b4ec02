#pragma once

#include "core/text/ConstString.h"
#include "objects/CmObject.h"

#include <string>

// A wildcard pattern with a case mode that tells whether a 16-bit text matches; despite its name
// it knows only wildcards: "*" any run (the empty one included), "?" zero characters or one, a
// backslash for a literal next character (one that ends the pattern matches only the end of the
// text). A pattern holding an unescaped "**" is no pattern: only the text equal to the whole
// pattern matches it.
//
// Matching takes time in proportion to text length times pattern length and never recurses, so a
// long text or a pattern of many asterisks cannot stall or overflow the stack.
//
// Persistence: the pattern as a string record, then the case flag as a 16-bit boolean, in
// archives; "Expression" and "CaseSensitive" in attribute sets. Equality, order and hash are
// CmObject's.
//
// Threads: matches only reads, so one expression may be matched from several threads at once;
// changing it is for one thread at a time.
class CmRegularExpression : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmRegularExpression, CmObject, "CmRegularExpression")

    // An empty pattern, case-sensitive.
    CmRegularExpression() = default;
    // A null pattern is the empty pattern.
    CmRegularExpression(const char16_t* pattern, CaseMode mode);

    // True when the whole text (null: the empty text) matches the pattern.
    [[nodiscard]] bool matches(const char16_t* text) const;
    // False when the pattern holds an unescaped "**", which makes it a plain text.
    [[nodiscard]] static bool isWildcardPattern(const char16_t* pattern);

    [[nodiscard]] const std::u16string& getPattern() const { return m_pattern; }
    [[nodiscard]] CaseMode getCaseMode() const { return m_caseMode; }

    // False when the pattern could not be read (the expression then unchanged); a missing case
    // flag leaves the flag as it was.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // An absent "Expression" gives the empty pattern; an absent "CaseSensitive" keeps the flag. True.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    void setPattern(const ConstString& pattern);

    std::u16string m_pattern;
    CaseMode m_caseMode = CaseMode::Sensitive;
};
