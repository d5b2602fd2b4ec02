#include "objects/FExpressionParser.h"

#include "objects/CmVariant.h"
#include "objects/FDataNode.h"

#include <algorithm>
#include <string>

namespace {

enum class CharacterClass { Operand, Operator, OpeningBracket, ClosingBracket, WhiteSpace };

CharacterClass classify(char character)
{
    // The terminating zero counts as an operator character, so it finishes a pending operand.
    if (std::string_view(" \t\n\v\f\r").find(character) != std::string_view::npos)
        return CharacterClass::WhiteSpace;
    if (std::string_view("([{").find(character) != std::string_view::npos)
        return CharacterClass::OpeningBracket;
    if (std::string_view(")]}").find(character) != std::string_view::npos)
        return CharacterClass::ClosingBracket;
    if (character == 0 || std::string_view("!&*+-/<=>|~").find(character) != std::string_view::npos)
        return CharacterClass::Operator;
    return CharacterClass::Operand;
}

} // namespace

template <typename T> struct FExpressionParser<T>::Tree {
    std::unique_ptr<FExpressionNode<T>> node;
    std::int32_t depth = 0;
};

// The state of one bracket level while it is read: the token being collected, the tree so far
// and the operation that waits for its right operand.
template <typename T> class FExpressionParser<T>::Level {
public:
    explicit Level(const FExpressionParser& parser)
        : m_parser(parser)
    { }

    [[nodiscard]] bool isInQuotes() const { return m_inQuotes; }
    [[nodiscard]] bool endsToken(CharacterClass characterClass) const
    {
        return characterClass != m_previousClass && !m_token.empty();
    }

    // Takes one character that neither opens nor ends a level.
    void take(char character, CharacterClass characterClass)
    {
        const char previous = m_previousCharacter;
        m_previousCharacter = character;
        if (characterClass == CharacterClass::WhiteSpace) {
            m_previousClass = CharacterClass::WhiteSpace;
        } else if (character == '"' && previous != '\\') {
            m_inQuotes = !m_inQuotes;
        } else {
            m_token.push_back(character);
            m_previousClass = characterClass;
        }
    }

    // The collected token becomes the left tree, the pending operation's right operand, or the
    // next pending operation. False when the tree would grow too deep.
    [[nodiscard]] bool finishToken()
    {
        if (m_pending) {
            completePending(m_parser.makeDataNode(m_token), 1);
        } else if (!m_left.node) {
            m_left = { m_parser.makeDataNode(m_token), 1 };
        } else {
            if (m_left.depth + 1 > kMaxDepth)
                return false;
            m_pending = m_parser.makeOperation(m_parser.operatorCode(m_token));
            m_pending->setLeft(std::move(m_left.node));
            m_pendingDepth = m_left.depth + 1;
        }
        m_token.clear();
        return true;
    }

    // A bracketed sub-expression's tree, taken like an operand; dropped where an operator was
    // expected. False when the tree would grow too deep.
    [[nodiscard]] bool addSubTree(Tree subTree)
    {
        m_previousClass = CharacterClass::WhiteSpace;
        if (!subTree.node)
            return true;
        if (m_pending) {
            if (subTree.depth + 1 > kMaxDepth)
                return false;
            completePending(std::move(subTree.node), subTree.depth);
        } else if (!m_left.node) {
            m_left = std::move(subTree);
        }
        return true;
    }

    [[nodiscard]] Tree takeResult()
    {
        if (m_pending)
            return { std::move(m_pending), m_pendingDepth };
        return std::move(m_left);
    }

private:
    void completePending(std::unique_ptr<FExpressionNode<T>> right, std::int32_t rightDepth)
    {
        m_pending->setRight(std::move(right));
        m_left = { std::move(m_pending), std::max(m_pendingDepth, rightDepth + 1) };
    }

    const FExpressionParser& m_parser;
    std::string m_token;
    CharacterClass m_previousClass = CharacterClass::WhiteSpace;
    char m_previousCharacter = 0;
    bool m_inQuotes = false;
    Tree m_left;
    std::unique_ptr<FOperationNode<T>> m_pending;
    std::int32_t m_pendingDepth = 0;
};

template <typename T> std::unique_ptr<FExpressionNode<T>> FExpressionParser<T>::parseExpression(const char*& cursor)
{
    Tree tree;
    if (!cursor || !parseLevel(cursor, 0, tree))
        return nullptr;
    return std::move(tree.node);
}

template <typename T> bool FExpressionParser<T>::parseLevel(const char*& cursor, std::int32_t nesting, Tree& result)
{
    Level level(*this);
    for (;;) {
        const char character = *cursor;
        if (character == 0 && level.isInQuotes())
            return false;
        const CharacterClass characterClass = level.isInQuotes() ? CharacterClass::Operand : classify(character);
        if (characterClass == CharacterClass::OpeningBracket) {
            ++cursor;
            Tree subTree;
            if (nesting >= kMaxNesting || !parseLevel(cursor, nesting + 1, subTree)
                || !level.addSubTree(std::move(subTree)))
                return false;
            continue;
        }
        if (level.endsToken(characterClass) && !level.finishToken())
            return false;
        if (character == 0 || characterClass == CharacterClass::ClosingBracket) {
            if (character != 0)
                ++cursor; // the terminating zero stays, so that every open level sees the end
            result = level.takeResult();
            return true;
        }
        ++cursor;
        level.take(character, characterClass);
    }
}

template class FExpressionParser<CmVariant>;
