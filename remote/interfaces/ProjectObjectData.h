#pragma once

#include "core/text/String.h"
#include "objects/CmObject.h"

#include <cstdint>

namespace RemoteVUX {

// A snapshot of one project object as a client sees it in one call. Attributes, in this order:
// "title" (text), "selected" and "muted" (0 or 1), "priority", "vertical" (integers), "startPos",
// "duration", "endPos", "dataOffset" (doubles) and "color" (text). It travels one way: nothing is
// read back.
//
// Not entered in the class registry: clients see it as an attribute set under its class name.
class ProjectObjectInfo : public CmObject {
    DECLARE_FOBJECT_CLASS(ProjectObjectInfo, CmObject, "ProjectObjectInfo")

    ProjectObjectInfo() = default;
    ProjectObjectInfo(const ProjectObjectInfo& other);

    String title;
    bool selected = false;
    bool muted = false;
    std::int32_t priority = 0;
    std::int32_t vertical = 0;
    double startPos = 0.0;
    double duration = 0.0;
    double endPos = 0.0;
    double dataOffset = 0.0;
    String color;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads nothing: false.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

// The changed range of a track: "start" and "end" (doubles).
class DirtyRange : public CmObject {
    DECLARE_FOBJECT_CLASS(DirtyRange, CmObject, "DirtyRange")

    DirtyRange() = default;
    DirtyRange(double startValue, double endValue);
    DirtyRange(const DirtyRange& other);

    double start = 0.0;
    double end = 0.0;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // A missing one keeps its value; true.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

} // namespace RemoteVUX
