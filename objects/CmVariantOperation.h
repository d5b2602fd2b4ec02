#pragma once

#include "objects/CmVariant.h"
#include "objects/FOperationNode.h"

// The operation node of expressions over CmVariant: codes 1 to 10 as FOperationNode gives them,
// and the two text operations:
// - Matches ("=~"): the integer 1 when the left value's text matches the right value's text as a
//   wildcard pattern (CmRegularExpression, case ignored), else 0; a value that is no text counts
//   as the empty text.
// - Concatenate ("."): the texts of both values (CmVariant::toString; none: empty) joined, as an
//   owned 16-bit text.
class CmVariantOperation : public FOperationNode<CmVariant> {
public:
    using FOperationNode::FOperationNode;

protected:
    [[nodiscard]] CmVariant apply(const CmVariant& left, const CmVariant& right) const override;
    [[nodiscard]] std::unique_ptr<FOperationNode> makeEmptyCopy() const override;
};
