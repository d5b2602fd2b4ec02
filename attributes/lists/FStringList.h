#pragma once

#include "attributes/lists/FAttrList.h"

#include <memory>
#include <vector>

// A list value of zero-terminated UTF-16 texts that it either owns (copies or buffers handed to
// it) or borrows (the caller keeps them alive while the list holds them). A clone owns copies of
// every text and starts at cursor 0.
class FStringList : public FAttrList {
    DECLARE_CMOBJECT_CLASS(FStringList, FAttrList, "FStringList")

    explicit FStringList(bool ownsTexts = true)
        : m_ownsTexts(ownsTexts)
    { }

    [[nodiscard]] bool ownsTexts() const { return m_ownsTexts; }
    [[nodiscard]] std::int32_t count() const override { return std::int32_t(m_items.size()); }
    // A copy when the list owns its texts, else the pointer.
    void append(const char16_t* text);
    // A buffer from new[] that an owning list takes over.
    void adopt(std::unique_ptr<char16_t[]> text);
    [[nodiscard]] const char16_t* at(std::int32_t index) const { return m_items[std::size_t(index)]; }
    // A list that borrows its texts copies them and owns them from now on.
    void ownTexts();
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    bool m_ownsTexts;
    std::vector<const char16_t*> m_items;
    std::vector<std::unique_ptr<char16_t[]>> m_owned;
};
