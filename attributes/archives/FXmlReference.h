#pragma once

#include "attributes/archives/FXmlInstance.h"

// The placeholder for a later use of an object within one archive: its ID and, once the archive
// was read, the instance placeholder of that ID. Everything is asked of that instance; without one
// the answers are null and false.
//
// A reference either holds its instance or only watches it. A reader holds only instances whose
// record was complete before the reference was read; a reference inside its own instance's record,
// or one read before the record it names, watches, so that placeholders never keep each other
// alive in a cycle. A watched instance tells its watchers when it goes, and they answer null.
class FXmlReference : public FXmlObject {
    DECLARE_CMOBJECT_CLASS(FXmlReference, FXmlObject, "FXmlReference")

    enum class Tie { Hold, Watch };

    explicit FXmlReference(std::uint64_t id = 0)
        : FXmlObject(id)
    { }
    explicit FXmlReference(const FXmlReference& other);
    ~FXmlReference() override;

    [[nodiscard]] FXmlInstance* getTarget() const;
    void setTarget(FXmlInstance* target, Tie tie = Tie::Hold);

    [[nodiscard]] CmObject* getObject() override;
    [[nodiscard]] FAttributes* getAttributes() override;
    [[nodiscard]] bool isClass(const char* name) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    friend class FXmlInstance;

    FXmlInstance* m_watched = nullptr;
};
