/*
 * Keeps the monitor's pattern lists and decides by them which changes are dropped. The public
 * methods take m_mutex and pass a list to the helpers, which lock nothing. isFilteredLocked is the
 * form for a caller that already holds the lock, as report does, and would block on isFiltered.
 */
#include "files/filesystem/FNMonitor.h"

#include "core/text/String.h"

#include <algorithm>

// The monitor's path filters.

namespace {

bool hasText(const CmRegularExpression& expression, const char16_t* text, CaseMode mode)
{
    const std::u16string& pattern = expression.getPattern();
    return ConstString(pattern.c_str(), std::int32_t(pattern.size())).compare(ConstString(text), mode) == 0;
}

bool anyMatches(const std::vector<IPtr<CmRegularExpression>>& patterns, const char16_t* text)
{
    return std::any_of(patterns.begin(), patterns.end(),
        [text](const IPtr<CmRegularExpression>& pattern) { return pattern->matches(text); });
}

// A pattern that differs only in case counts as present: with *.tmp in the list, *.TMP is refused,
// though holds answers false for it.
bool addTo(std::vector<IPtr<CmRegularExpression>>& patterns, const char16_t* text)
{
    if (!text || std::any_of(patterns.begin(), patterns.end(), [text](const IPtr<CmRegularExpression>& pattern) {
            return hasText(*pattern, text, CaseMode::Insensitive);
        }))
        return false;
    patterns.push_back(makeObject<CmRegularExpression>(text, CaseMode::Insensitive));
    return true;
}

// Removes one pattern, which is enough because addTo lets no second one in. A null text matches
// nothing.
void removeFrom(std::vector<IPtr<CmRegularExpression>>& patterns, const char16_t* text)
{
    const auto found = std::find_if(patterns.begin(), patterns.end(), [text](const IPtr<CmRegularExpression>& pattern) {
        return text && hasText(*pattern, text, CaseMode::Insensitive);
    });
    if (found != patterns.end())
        patterns.erase(found);
}

bool holds(const std::vector<IPtr<CmRegularExpression>>& patterns, const char16_t* text)
{
    return text && std::any_of(patterns.begin(), patterns.end(), [text](const IPtr<CmRegularExpression>& pattern) {
        return hasText(*pattern, text, CaseMode::Sensitive);
    });
}

} // namespace

FNMonitor::Patterns& FNMonitor::patternList(bool firstList)
{
    return firstList ? m_firstIgnorePatterns : m_secondIgnorePatterns;
}

const FNMonitor::Patterns& FNMonitor::patternList(bool firstList) const
{
    return firstList ? m_firstIgnorePatterns : m_secondIgnorePatterns;
}

bool FNMonitor::addIgnorePattern(const char16_t* pattern, bool firstList)
{
    const std::lock_guard lock(m_mutex);
    return addTo(patternList(firstList), pattern);
}

void FNMonitor::removeIgnorePattern(const char16_t* pattern, bool firstList)
{
    const std::lock_guard lock(m_mutex);
    removeFrom(patternList(firstList), pattern);
}

bool FNMonitor::hasIgnorePattern(const char16_t* pattern, bool firstList) const
{
    const std::lock_guard lock(m_mutex);
    return holds(patternList(firstList), pattern);
}

bool FNMonitor::addExceptionPattern(const char16_t* pattern)
{
    const std::lock_guard lock(m_mutex);
    return addTo(m_exceptionPatterns, pattern);
}

void FNMonitor::removeExceptionPattern(const char16_t* pattern)
{
    const std::lock_guard lock(m_mutex);
    removeFrom(m_exceptionPatterns, pattern);
}

bool FNMonitor::hasExceptionPattern(const char16_t* pattern) const
{
    const std::lock_guard lock(m_mutex);
    return holds(m_exceptionPatterns, pattern);
}

bool FNMonitor::isFiltered(const char16_t* fullPath) const
{
    const std::lock_guard lock(m_mutex);
    return isFilteredLocked(fullPath);
}

// The first list with a match decides. With *.tmp in the first list, *keep* as exception and /a*
// in the second list, /a/keep.txt is told, /a/x.txt is dropped, and /a/keep.tmp is dropped before
// the exceptions are asked.
bool FNMonitor::isFilteredLocked(const char16_t* fullPath) const
{
    if (anyMatches(m_firstIgnorePatterns, fullPath))
        return true;
    if (anyMatches(m_exceptionPatterns, fullPath))
        return false;
    return anyMatches(m_secondIgnorePatterns, fullPath);
}

void FNMonitor::makePathPattern(const FPath& path, bool recursive, String& pattern)
{
    String full;
    path.getFullPath(full);
    // A name b*c becomes b\*c here, so that its star matches only a star.
    std::u16string escaped;
    for (const char16_t* c = full.text16(); *c; ++c) {
        // The wildcard characters and the escape itself stand for themselves.
        if (*c == u'\\' || *c == u'*' || *c == u'?')
            escaped += u'\\';
        escaped += *c;
    }
    // Adds a slash and a star, or the star alone when the text ends in a slash already, so that no
    // double slash arises: /a/b and /a/b/ give the same pattern. The check for an empty text comes
    // first because back() needs a character.
    if (recursive)
        escaped += escaped.empty() || escaped.back() != u'/' ? u"/*" : u"*";
    pattern.assign(escaped.c_str());
}
