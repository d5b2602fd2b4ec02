#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <vector>

namespace RemoteVUX {

class IValue2;

// The answer of one poll of a value update handler: the values that changed, each with the ID the
// client gave it. Attributes: the integer list "id" and the float list "value" (each value's
// normalized value, read when the collection is written, not when it was made), of equal length,
// in the order the values were added.
//
// It travels one way: nothing is read back, and it is not entered in the class registry.
class ValueUpdateCollection : public CmObject {
    DECLARE_FOBJECT_CLASS(ValueUpdateCollection, CmObject, "ValueUpdateCollection")

    ValueUpdateCollection() = default;
    ValueUpdateCollection(const ValueUpdateCollection& other);

    // Keeps a reference to the value; null is ignored.
    void add(IValue2* value, std::int32_t id);
    [[nodiscard]] std::int32_t count() const { return static_cast<std::int32_t>(m_values.size()); }
    // Borrowed; null outside the range.
    [[nodiscard]] IValue2* valueAt(std::int32_t index) const;
    [[nodiscard]] std::int32_t idAt(std::int32_t index) const;

    // Needs an attribute list store (FAttributes); false for any other set.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads nothing: false.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::vector<IPtr<IValue2>> m_values;
    std::vector<std::int32_t> m_ids;
};

} // namespace RemoteVUX
