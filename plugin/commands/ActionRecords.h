#pragma once

#include "objects/CmObject.h"

#include <string>

namespace RemoteVUX {

// One command category as clients see it: its name as the host knows it (8-bit) and its display
// title (16-bit). Attributes "category" and "categoryTitle". It travels one way: nothing is read
// back. Not entered in the class registry.
class ICategoryImpl : public CmObject {
    DECLARE_FOBJECT_CLASS(ICategoryImpl, CmObject, "ICategoryImpl")

    ICategoryImpl() = default;
    ICategoryImpl(std::string nameText, std::u16string titleText);
    ICategoryImpl(const ICategoryImpl& other);

    std::string name;
    std::u16string title;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads nothing: false.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

// One command as clients see it: its category, its name (8-bit) and its title (16-bit).
// Attributes "action", "actionTitle" and the category's attributes nested under "categoryObject".
// Not entered in the class registry.
class IActionImpl : public CmObject {
    DECLARE_FOBJECT_CLASS(IActionImpl, CmObject, "IActionImpl")

    IActionImpl() = default;
    IActionImpl(std::string categoryName, std::string nameText, std::u16string categoryTitle, std::u16string titleText);
    IActionImpl(const ICategoryImpl& categoryRecord, std::string nameText, std::u16string titleText);
    IActionImpl(const IActionImpl& other);

    ICategoryImpl category;
    std::string name;
    std::u16string title;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads nothing: false.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

} // namespace RemoteVUX
