#pragma once

#include "core/base/IPtr.h"
#include "services/values/IValueTransform.h"
#include "services/values/IValueTransformTarget.h"
#include "services/values/UFloatDefValue.h"

// A float value whose normalized position is mapped through a transform (a logarithmic scale, for
// one): setting a transform makes the range its image of 0 to 1, and the normalized position is
// the transform's. Without a transform it is a plain float value with a default, linear. It has no
// class record of its own: it is stored as a UFloatDefValue.
class UFloatTransformValue : public UFloatDefValue, public IValueTransformTarget {
    DECLARE_FOBJECT_CLASS(UFloatTransformValue, UFloatDefValue, "UFloatTransformValue")
    DECLARE_FOBJECT_REFCOUNT(UFloatDefValue)

    // 0 to 1 at 0, default 0, precision 4; then as setTransform (null: none).
    explicit UFloatTransformValue(IValueTransform* transform = nullptr);
    // A fresh value on the other's transform: nothing else is taken.
    explicit UFloatTransformValue(const UFloatTransformValue& other);

    // IValueTransformTarget, then the float value's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] IValueTransform* getTransform() override { return m_transform.get(); }
    // A transform that is not null sets the minimum and maximum to its image of 0 and 1; null
    // keeps them.
    void setTransform(IValueTransform* transform) override;

    [[nodiscard]] float getNormalized() const override;
    void setNormalized(float normalized) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IPtr<IValueTransform> m_transform;
};
