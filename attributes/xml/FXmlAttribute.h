#pragma once

#include "core/text/FString.h"
#include "objects/CmObject.h"

// One attribute of an XML start tag: its name and its value with the references already replaced.
// The tokenizer hands a CmArray of these to its start-element operation; they belong to the
// tokenizer, which reuses them for later tags, so a callee copies what it keeps.
class FXmlAttribute : public CmObject {
    DECLARE_CMOBJECT_CLASS(FXmlAttribute, CmObject, "FXmlAttribute")

    FXmlAttribute() = default;
    FXmlAttribute(const char* name, const char* value);

    [[nodiscard]] String& getName() { return m_name; }
    [[nodiscard]] const String& getName() const { return m_name; }
    [[nodiscard]] String& getValue() { return m_value; }
    [[nodiscard]] const String& getValue() const { return m_value; }

    // A new attribute with copies of both texts.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FString m_name { u"" };
    FString m_value { u"" };
};
