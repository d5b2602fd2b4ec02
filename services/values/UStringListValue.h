#pragma once

#include "core/text/String.h"
#include "services/values/IStringList.h"
#include "services/values/UIntDefValue.h"

#include <cstdint>
#include <vector>

class CmContainer;

// A choice among a list of texts: the integer value is the index of the chosen text. While the list
// has texts the range is 0 to count - 1; emptied with removeAll, minimum and maximum are -1. Every
// change of the list sends kMsgChanged. Texts compare case-sensitively. The list is also offered as
// IStringList.
class UStringListValue : public UIntDefValue, public IStringList {
    DECLARE_CMOBJECT_CLASS(UStringListValue, UIntDefValue, "UStringListValue")
    DECLARE_FOBJECT_REFCOUNT(UIntDefValue)

    // The texts of a null-terminated array (null: none). Without texts value, minimum and maximum
    // are -1; with texts the first one is chosen. Default 0, style code 3.
    explicit UStringListValue(const char16_t* const* texts = nullptr);

    // IStringList, then UValue's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Appended.
    void addString(const char16_t* text) override;
    // Before the first text that sorts after it; after the equal ones.
    virtual void addStringSorted(const char16_t* text);
    void addStrings(const char16_t* const* texts) override;
    // Replaces the text at the index; kMsgChanged only when it differs. False outside the list.
    bool setString(std::int32_t index, const char16_t* text) override;
    // Inserted at index 0; the chosen text stays chosen.
    virtual void addFirst(const char16_t* text);
    // Before the index (0 to count); false, nothing inserted, outside that. kMsgChanged either way.
    virtual bool insertString(std::int32_t index, const char16_t* text);
    // Minimum and maximum become -1.
    void removeAll() override;
    // Lowers the maximum, which moves a value past the new end to it.
    bool removeAt(std::int32_t index) override;
    [[nodiscard]] std::int32_t getCount() const override { return std::int32_t(m_texts.size()); }
    [[nodiscard]] const char16_t* getString(std::int32_t index) override;
    [[nodiscard]] bool contains(const char16_t* text) const override { return indexOf(text) >= 0; }

    // The position of the first equal text; -1 when none.
    [[nodiscard]] std::int32_t indexOf(const char16_t* text) const;
    [[nodiscard]] bool hasString(const char16_t* text) const { return contains(text); }
    // Adds a CmString of every text; the container adopts them.
    void copyStringsTo(CmContainer& container) const;
    // Chooses the text (telling the target) unless it is chosen already; the index found, -1 when
    // none matches.
    std::int32_t selectString(const char16_t* text);

    // The chosen text; empty when none is chosen.
    void toString(String& text) override;
    // Chooses the first equal text; no match changes nothing.
    void fromString(const char16_t* text) override;

    // "Value", "Min", "Max" and the texts as the string list "Strings". Restoring takes the range
    // and value as stored and replaces the texts.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // The count and the texts as string records; reading appends them. A short or overlong read is
    // a failure that leaves the list as it was.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UStringListValue(const UStringListValue& other);

private:
    void insertAt(std::size_t position, const char16_t* text);
    // The range after the list changed, then kMsgChanged.
    void listChanged();

    std::vector<String> m_texts;
};
