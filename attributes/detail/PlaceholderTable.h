#pragma once

#include "attributes/archives/FXmlInstance.h"
#include "core/base/IPtr.h"

#include <cstdint>
#include <unordered_map>

class CmObject;

namespace Attributes::detail {

// The placeholders one conversion to a self-contained set has made, by the object they stand for,
// so that an object met twice becomes one instance and references to it. IDs count from 1 within
// the conversion (never addresses).
struct PlaceholderTable {
    std::unordered_map<const CmObject*, IPtr<FXmlInstance>> instances;
    std::uint64_t nextId = 1;

    // The placeholder that stands for the object: a reference to the instance made for it
    // before, else a new instance carrying the object's self-contained state. Null when the
    // object (or one it holds) cannot store its state, or the nesting is too deep.
    [[nodiscard]] IPtr<CmObject> placeholderFor(CmObject& object, std::int32_t depth);
};

} // namespace Attributes::detail
