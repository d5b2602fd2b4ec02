#pragma once

#include "attributes/archives/FXmlInstance.h"

// The placeholder for a later use of an object within one archive: its ID and, once the archive
// was read, the instance placeholder of that ID. Everything is asked of that instance; without one
// the answers are null and false.
class FXmlReference : public FXmlObject {
    DECLARE_CMOBJECT_CLASS(FXmlReference, FXmlObject, "FXmlReference")

    explicit FXmlReference(std::uint64_t id = 0)
        : FXmlObject(id)
    { }
    explicit FXmlReference(const FXmlReference& other);

    [[nodiscard]] FXmlInstance* getTarget() const { return static_cast<FXmlInstance*>(m_object.get()); }
    void setTarget(FXmlInstance* target) { m_object = target; }

    [[nodiscard]] CmObject* getObject() override;
    [[nodiscard]] FAttributes* getAttributes() override;
    [[nodiscard]] bool isClass(const char* name) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};
