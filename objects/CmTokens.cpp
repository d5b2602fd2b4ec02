/*
 * Steps a cursor through a private copy of a text and copies out one token per nextToken call.
 * Between calls m_position rests on the delimiter that ended the last token, and the next call
 * skips it as a leading delimiter. Equality, order and hash ignore the cursor.
 */
#include "objects/CmTokens.h"

#include "core/text/ConstString.h"

#include <string_view>

namespace {

const CmTokens* asTokens(const CmObject* object)
{
    return object && object->isTypeOf(CmTokens::kClassName, true) ? static_cast<const CmTokens*>(object) : nullptr;
}

ConstString viewOf(const std::u16string& text)
{
    return ConstString(text.c_str(), std::int32_t(text.size()));
}

} // namespace

const MetaClass CmTokens::kMetaClass("CmTokens", &createCmObject<CmTokens>, nullptr, &CmObject::kMetaClass);

CmTokens::CmTokens(const char16_t* text)
    : m_text(text ? text : u"")
{ }

CmTokens::CmTokens(const CmTokens& other)
    : CmObject()
    , m_text(other.m_text)
    , m_token(other.m_token)
    , m_lastDelimiter(other.m_lastDelimiter)
{ }

CmTokens& CmTokens::operator=(const CmTokens& other)
{
    // Self-assignment keeps the token and delimiter, but the cursor is still rewound below.
    if (this != &other) {
        m_text = other.m_text;
        m_token = other.m_token;
        m_lastDelimiter = other.m_lastDelimiter;
    }
    m_position = 0;
    return *this;
}

const char16_t* CmTokens::nextToken(const char16_t* delimiters)
{
    m_token.clear();
    if (m_position >= m_text.size()) {
        m_lastDelimiter = 0;
        return m_token.c_str();
    }
    const std::u16string_view set = delimiters ? std::u16string_view(delimiters) : std::u16string_view();
    const std::u16string_view rest = std::u16string_view(m_text).substr(m_position);
    // With an empty set the whole rest becomes the token, including a delimiter the cursor still
    // rests on: "a,b" cut once at "," then gives ",b".
    const std::size_t start = set.empty() ? 0 : rest.find_first_not_of(set);
    // m_lastDelimiter is left alone here; the next call finds the cursor at the end and sets it to
    // 0.
    if (start == std::u16string_view::npos) {
        m_position = m_text.size();
        return m_token.c_str();
    }
    const std::size_t end = set.empty() ? std::u16string_view::npos : rest.find_first_of(set, start + 1);
    if (end == std::u16string_view::npos) {
        m_token.assign(rest.substr(start));
        m_lastDelimiter = 0;
        m_position = m_text.size();
    } else {
        m_token.assign(rest.substr(start, end - start));
        m_lastDelimiter = rest[end];
        // end counts from the old cursor, so it is added. With "a,,b" and ",", the first call
        // gives "a" and moves to 1; the second skips two commas, gives "b" and moves to 4.
        m_position += end;
    }
    return m_token.c_str();
}

bool CmTokens::isEqual(const CmObject* other) const
{
    const CmTokens* tokens = asTokens(other);
    return tokens ? m_text == tokens->m_text : CmObject::isEqual(other);
}

std::int32_t CmTokens::compare(const CmObject* other) const
{
    const CmTokens* tokens = asTokens(other);
    return tokens ? viewOf(m_text).compare(viewOf(tokens->m_text)) : CmObject::compare(other);
}

std::uint32_t CmTokens::hash(std::uint32_t tableSize) const
{
    return hashString(m_text.c_str(), tableSize);
}

IPtr<CmObject> CmTokens::clone() const
{
    return makeObject<CmTokens>(*this);
}
