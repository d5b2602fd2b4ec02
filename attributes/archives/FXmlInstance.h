#pragma once

#include "attributes/archives/FXmlObject.h"
#include "core/text/String.h"

#include <vector>

class FXmlReference;

// The placeholder for an object record: class name, ID and the object's attribute set. The object
// is made on first request, by class name through the class registry, and restored from the set;
// the set is let go after that one attempt. A reader marks the placeholders whose class it may not
// make (outside data names only value classes the reader allows): they never make an object, and
// are written back unchanged.
class FXmlInstance : public FXmlObject {
    DECLARE_CMOBJECT_CLASS(FXmlInstance, FXmlObject, "FXmlInstance")

    FXmlInstance() = default;
    FXmlInstance(std::uint64_t id, const char* className, IPtr<FAttributes> attributes, bool creatable);
    explicit FXmlInstance(const FXmlInstance& other);
    // Its watching references answer null from now on.
    ~FXmlInstance() override;

    // The class name read for the object.
    [[nodiscard]] const String& getStoredClassName() const { return m_className; }

    // Made once: a class the registry cannot make (or a refused one) is reported as
    // kClassNotCreatable to the archive error reporter; an object whose restore fails is dropped.
    [[nodiscard]] CmObject* getObject() override;
    [[nodiscard]] FAttributes* getAttributes() override;
    [[nodiscard]] bool isClass(const char* name) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    friend class FXmlReference;
    void addWatcher(FXmlReference& reference);
    void forgetWatcher(FXmlReference& reference);

    IPtr<FAttributes> m_attributes;
    String m_className { "" };
    bool m_creatable = false;
    std::vector<FXmlReference*> m_watchers;
};
