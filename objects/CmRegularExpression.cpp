/*
 * Matches texts against a stored 16-bit pattern and saves, restores and copies that pattern with
 * its case mode. matches chooses between plain comparison and the wildcard matcher by looking for
 * an unescaped double asterisk. Reading from an archive and restoring from attributes both pass
 * the text through setPattern, which brings it to 16 bits; the case mode is set separately
 * afterwards.
 */
#include "objects/CmRegularExpression.h"

#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"
#include "objects/detail/WildcardPattern.h"

#include <string_view>

namespace {

constexpr const char* kExpressionAttribute = "Expression";
constexpr const char* kCaseSensitiveAttribute = "CaseSensitive";

std::u16string_view viewOf(const char16_t* text)
{
    // A string view must not be built from a null pointer, so null becomes the empty view here for
    // patterns and subjects alike.
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

const MetaClass CmRegularExpression::kMetaClass(
    "CmRegularExpression", &createCmObject<CmRegularExpression>, nullptr, &CmObject::kMetaClass);

CmRegularExpression::CmRegularExpression(const char16_t* pattern, CaseMode mode)
    : m_pattern(viewOf(pattern))
    , m_caseMode(mode)
{ }

bool CmRegularExpression::matches(const char16_t* text) const
{
    const std::u16string_view subject = viewOf(text);
    // The pattern "a**b" is compared as plain text and matches "a**b" but not "axb"; "a*b" goes to
    // the wildcard matcher and matches both. The case mode applies either way.
    if (Objects::detail::hasUnescapedDoubleStar(m_pattern))
        return ConstString(subject.data(), std::int32_t(subject.size()))
                   .compare(ConstString(m_pattern.c_str(), std::int32_t(m_pattern.size())), m_caseMode)
            == 0;
    return Objects::detail::matchWildcard(m_pattern, subject, m_caseMode);
}

bool CmRegularExpression::isWildcardPattern(const char16_t* pattern)
{
    // This is the same test that matches branches on, so the two must change together.
    return !Objects::detail::hasUnescapedDoubleStar(viewOf(pattern));
}

void CmRegularExpression::setPattern(const ConstString& pattern)
{
    // The conversion changes the string it is called on, so it works on a copy of the caller's
    // text.
    String wide(pattern);
    static_cast<void>(wide.convertTo16Bit()); // a text that does not convert leaves the empty pattern
    m_pattern.assign(viewOf(wide.isWide() ? wide.text16() : nullptr));
}

bool CmRegularExpression::readFrom(IObjectArchive& archive)
{
    String pattern;
    if (!readString(pattern, archive))
        return false;
    setPattern(pattern);
    bool caseSensitive = false;
    // The mode changes only after a successful read; otherwise the initial false would turn a
    // sensitive expression insensitive.
    if (archive.getStreamer().readBool(caseSensitive))
        m_caseMode = caseSensitive ? CaseMode::Sensitive : CaseMode::Insensitive;
    return true;
}

bool CmRegularExpression::writeTo(IObjectArchive& archive) const
{
    // Pattern first, then flag: readFrom relies on this order.
    return writeWideText(archive.getStreamer(), m_pattern.c_str(), std::int32_t(m_pattern.size()))
        && archive.getStreamer().writeBool(m_caseMode == CaseMode::Sensitive);
}

bool CmRegularExpression::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setText(kExpressionAttribute, ConstString(m_pattern.c_str(), std::int32_t(m_pattern.size())))
        && attributes.setInt(kCaseSensitiveAttribute, m_caseMode == CaseMode::Sensitive ? 1 : 0, 0);
}

bool CmRegularExpression::restoreAttributes(IAttributeSet& attributes)
{
    String pattern;
    if (!attributes.getText(kExpressionAttribute, pattern))
        pattern.assign(u"");
    setPattern(pattern);
    std::int64_t caseSensitive = 0;
    // Any value above 0 means sensitive, so 1 and 2 do, while 0 and -1 mean insensitive.
    if (attributes.getInt(kCaseSensitiveAttribute, caseSensitive))
        m_caseMode = caseSensitive > 0 ? CaseMode::Sensitive : CaseMode::Insensitive;
    return true;
}

IPtr<CmObject> CmRegularExpression::clone() const
{
    auto copy = makeObject<CmRegularExpression>();
    copy->m_pattern = m_pattern;
    copy->m_caseMode = m_caseMode;
    return copy;
}
