// Parses arbitrary bytes as an expression. Whatever the text says, the parser must stop on its
// terminating zero or before, give a tree within its depth limit or none, and a clone of the tree
// must evaluate to the same value as the tree.

#include "objects/CmVariantExprParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::int32_t depthOf(const FExpressionNode<CmVariant>* node)
{
    if (!node)
        return 0;
    return 1 + std::max(depthOf(node->getLeft()), depthOf(node->getRight()));
}

bool sameValue(const CmVariant& first, const CmVariant& second)
{
    if (first.getKind() == CmVariant::kFloat && std::isnan(first.getFloat()))
        return second.getKind() == CmVariant::kFloat && std::isnan(second.getFloat());
    return first.getKind() == second.getKind() && first.isEqual(&second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* const begin = text.c_str();
    const char* cursor = begin;
    CmVariantExprParser parser;
    const auto tree = parser.parseExpression(cursor);
    if (cursor < begin || cursor > begin + std::char_traits<char>::length(begin))
        std::abort();
    if (!tree)
        return 0;
    if (depthOf(tree.get()) > CmVariantExprParser::kMaxDepth)
        std::abort();
    const auto copy = tree->clone();
    if (!sameValue(tree->evaluate(), copy->evaluate()))
        std::abort();
    return 0;
}
