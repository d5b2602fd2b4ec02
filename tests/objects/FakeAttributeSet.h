#pragma once

#include "core/text/String.h"
#include "objects/CmObject.h"
#include "objects/IAttributeSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// An attribute set for tests of this layer: named values kept in the order they were set, each
// read back only as the kind it was stored as (an integer as an integer, a text as a text in its
// width). Objects are held as the ownership asks: referred to, or with a reference of the set's
// own. Nested sets (storeObject) are fakes too. Not a CmObject: tests keep it by value or in a
// unique_ptr.
class FakeAttributeSet final : public IAttributeSet {
public:
    FakeAttributeSet() = default;
    FakeAttributeSet(const FakeAttributeSet&) = delete;
    FakeAttributeSet& operator=(const FakeAttributeSet&) = delete;
    ~FakeAttributeSet();

    [[nodiscard]] bool setInt(const char* name, std::int64_t value, std::int32_t flags) override;
    [[nodiscard]] bool getInt(const char* name, std::int64_t& value) override;
    [[nodiscard]] bool setFloat(const char* name, double value) override;
    [[nodiscard]] bool getFloat(const char* name, double& value) override;
    [[nodiscard]] bool setText(const char* name, const ConstString& text, bool copy = true) override;
    [[nodiscard]] bool getText(const char* name, String& text) override;
    [[nodiscard]] bool setObject(const char* name, CmObject* object, Ownership ownership) override;
    [[nodiscard]] IPtr<CmObject> getObject(const char* name, const char* className) override;
    [[nodiscard]] bool appendObject(const char* name, CmObject* object, bool adopt) override;
    [[nodiscard]] IPtr<CmObject> nextObject(const char* name, const char* className) override;
    [[nodiscard]] ResultCode setBinary(
        const char* name, const void* bytes, std::uint32_t sizeBytes, bool copy) override;
    [[nodiscard]] std::int32_t getBinarySize(const char* name) override;
    [[nodiscard]] ResultCode getBinary(const char* name, void* destination, std::uint32_t sizeBytes) override;
    [[nodiscard]] bool storeObject(const char* name, const CmObject& object) override;
    [[nodiscard]] bool restoreObject(const char* name, CmObject& object) override;

    // What tests look at: the number of entries, the name of one, a text entry in UTF-16 (empty
    // when the name holds no text).
    [[nodiscard]] std::size_t count() const { return m_entries.size(); }
    [[nodiscard]] std::string nameAt(std::size_t index) const { return m_entries.at(index).name; }
    [[nodiscard]] std::u16string wideText(const char* name);

private:
    enum class Kind { Integer, Float, Text, Object, List, Binary, Nested };

    struct Entry {
        std::string name;
        Kind kind = Kind::Integer;
        std::int64_t integer = 0;
        double floating = 0;
        String text;
        // An object or the objects of a list; each holds a reference of the set's own when the
        // entry keeps references, and is only referred to otherwise.
        std::vector<CmObject*> objects;
        bool keepsReferences = false;
        std::size_t cursor = 0;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<FakeAttributeSet> set;
    };

    [[nodiscard]] Entry* find(const char* name, Kind kind);
    [[nodiscard]] Entry* findAny(const char* name);
    Entry& replace(const char* name, Kind kind);
    void remove(const char* name);
    static void giveBack(Entry& entry);

    std::vector<Entry> m_entries;
};

} // namespace TestSupport
