/*
 * Matches text against a wildcard pattern without backtracking. The pattern is compiled into
 * elements, then a set of flags records which pattern positions are reachable and is advanced once
 * per text character. The match holds if the position behind the last element is reachable when
 * the text ends. Case folding is applied to the literals during compilation and to each text
 * character before its step, so both sides compare alike.
 */
#include "objects/detail/WildcardPattern.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Objects::detail {

namespace {

// EndOfText stands for a backslash that ends the pattern. No character advances over it; only
// acceptsAtEnd passes it.
enum class ElementKind : std::uint8_t { Literal, ZeroOrOne, AnyRun, EndOfText };

struct Element {
    ElementKind kind;
    char16_t character;
};

char16_t foldCase(char16_t character, CaseMode mode)
{
    return mode == CaseMode::Insensitive ? ConstString::toLowerChar(character) : character;
}

std::vector<Element> compile(std::u16string_view pattern, CaseMode mode)
{
    std::vector<Element> elements;
    elements.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t character = pattern[i];
        if (character == u'\\') {
            // The increment consumes the escaped character, so a backslash before an asterisk
            // yields one literal asterisk and no AnyRun.
            if (++i == pattern.size())
                elements.push_back({ ElementKind::EndOfText, 0 });
            else
                elements.push_back({ ElementKind::Literal, foldCase(pattern[i], mode) });
        } else if (character == u'*') {
            elements.push_back({ ElementKind::AnyRun, 0 });
        } else if (character == u'?') {
            elements.push_back({ ElementKind::ZeroOrOne, 0 });
        } else {
            elements.push_back({ ElementKind::Literal, foldCase(character, mode) });
        }
    }
    return elements;
}

// The set of pattern positions reached so far: position i means elements 0..i-1 are matched.
class PositionSet {
public:
    // There is one flag more than there are elements, the last meaning that the whole pattern is
    // matched. The elements are held by reference and must outlive the set.
    explicit PositionSet(const std::vector<Element>& elements)
        : m_elements(elements)
        , m_current(elements.size() + 1, 0)
        , m_next(elements.size() + 1, 0)
    {
        m_current[0] = 1;
        // A leading "*" or "?" may match nothing, so for "*a" positions 0 and 1 are both open
        // before the first character.
        closeOverEmptyMatches(m_current, AtEnd::No);
    }

    // Advances every position over one text character; false when no position survives.
    bool step(char16_t character)
    {
        std::fill(m_next.begin(), m_next.end(), std::uint8_t(0));
        bool survived = false;
        const auto reach = [&](std::size_t position) {
            m_next[position] = 1;
            survived = true;
        };
        // The final position has no element to consume a character, so it dies on further text:
        // "a" does not match "ab".
        for (std::size_t i = 0; i < m_elements.size(); ++i) {
            if (!m_current[i])
                continue;
            const Element& element = m_elements[i];
            if (element.kind == ElementKind::AnyRun)
                reach(i);
            else if (element.kind == ElementKind::ZeroOrOne
                || (element.kind == ElementKind::Literal && element.character == character))
                reach(i + 1);
        }
        m_current.swap(m_next);
        // For "a?b" and "ab", the first character reaches position 1 and this call adds 2, since
        // "?" may be empty. The "b" then reaches 2 and 3, and 3 is the end.
        closeOverEmptyMatches(m_current, AtEnd::No);
        return survived;
    }

    // True when the whole pattern is matched at the end of the text.
    bool acceptsAtEnd()
    {
        // This changes the current set as if the text were over, so no step may follow it.
        closeOverEmptyMatches(m_current, AtEnd::Yes);
        return m_current.back() != 0;
    }

private:
    enum class AtEnd { No, Yes };

    // Elements that can match nothing pass their position on; they only ever lead forward, so one
    // pass in order reaches every such position.
    void closeOverEmptyMatches(std::vector<std::uint8_t>& positions, AtEnd atEnd) const
    {
        for (std::size_t i = 0; i < m_elements.size(); ++i) {
            if (!positions[i])
                continue;
            const ElementKind kind = m_elements[i].kind;
            if (kind == ElementKind::AnyRun || kind == ElementKind::ZeroOrOne
                || (kind == ElementKind::EndOfText && atEnd == AtEnd::Yes))
                positions[i + 1] = 1;
        }
    }

    const std::vector<Element>& m_elements;
    std::vector<std::uint8_t> m_current;
    std::vector<std::uint8_t> m_next;
};

} // namespace

bool matchWildcard(std::u16string_view pattern, std::u16string_view text, CaseMode mode)
{
    const std::vector<Element> elements = compile(pattern, mode);
    PositionSet positions(elements);
    // Empty text skips the loop and depends on the elements that can match nothing: "*" accepts
    // it, "a" does not.
    for (char16_t character : text)
        if (!positions.step(foldCase(character, mode)))
            return false;
    return positions.acceptsAtEnd();
}

bool hasUnescapedDoubleStar(std::u16string_view pattern)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Skipping the escaped character means a backslash followed by two asterisks is no double
        // star, while one followed by three is.
        if (pattern[i] == u'\\')
            ++i;
        else if (pattern[i] == u'*' && i + 1 < pattern.size() && pattern[i + 1] == u'*')
            return true;
    }
    return false;
}

} // namespace Objects::detail
