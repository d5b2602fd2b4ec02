#pragma once

#include "objects/IAttributeSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace TestSupport {

// An attribute set kept in memory that answers as the attribute set's contract says: named
// integers, doubles, texts, objects and nested sets, and object lists that adopt or borrow by the flag they were
// made with, refuse objects of the other mode, and restart from the front after their end. Texts
// keep their width. Objects set with
// ownership 1 or 2 and adopting lists release their references when the set goes.
class MemoryAttributeSet : public IAttributeSet {
public:
    MemoryAttributeSet() = default;
    MemoryAttributeSet(const MemoryAttributeSet&) = delete;
    MemoryAttributeSet& operator=(const MemoryAttributeSet&) = delete;
    ~MemoryAttributeSet();

    bool setInt(const char* name, std::int64_t value, std::int32_t flags) override;
    [[nodiscard]] bool getInt(const char* name, std::int64_t& value) override;
    bool setFloat(const char* name, double value) override;
    [[nodiscard]] bool getFloat(const char* name, double& value) override;
    bool setText(const char* name, const ConstString& text) override;
    [[nodiscard]] bool getText(const char* name, String& text) override;
    bool setObject(const char* name, CmObject* object, std::int16_t ownership) override;
    [[nodiscard]] IPtr<CmObject> getObject(const char* name, const char* className) override;
    [[nodiscard]] bool appendObject(const char* name, CmObject* object, bool adopt) override;
    [[nodiscard]] IPtr<CmObject> nextObject(const char* name, const char* className) override;
    bool storeObject(const char* name, const CmObject& object) override;
    [[nodiscard]] bool restoreObject(const char* name, CmObject& object) override;

    [[nodiscard]] bool has(const std::string& name) const { return m_values.contains(name); }
    [[nodiscard]] bool hasInt(const std::string& name) const;
    [[nodiscard]] bool hasText(const std::string& name) const;
    // The nested set under the name, borrowed; null when there is none.
    [[nodiscard]] MemoryAttributeSet* nestedSet(const std::string& name) const;
    // The objects of the named list, borrowed; empty when there is none.
    [[nodiscard]] std::vector<CmObject*> listOf(const std::string& name) const;
    // The named 8-bit (16-bit) text; empty when the name holds none of that width.
    [[nodiscard]] std::string text8Of(const std::string& name) const;
    [[nodiscard]] std::u16string text16Of(const std::string& name) const;
    // The named object, borrowed; null when none.
    [[nodiscard]] CmObject* objectOf(const std::string& name) const;
    [[nodiscard]] bool isEmpty() const { return m_values.empty() && m_lists.empty(); }
    // The names in order of their entries, lists not counted.
    [[nodiscard]] std::vector<std::string> names() const { return m_order; }

private:
    struct BorrowedObject {
        CmObject* object;
    };
    using Value = std::variant<std::int64_t, double, std::string, std::u16string, IPtr<CmObject>, BorrowedObject,
        std::unique_ptr<MemoryAttributeSet>>;
    struct ObjectList {
        bool adopts = false;
        std::vector<CmObject*> objects;
        std::size_t position = 0;
    };

    void put(const char* name, Value value);
    void erase(const char* name);

    std::map<std::string, Value> m_values;
    std::vector<std::string> m_order;
    std::map<std::string, ObjectList> m_lists;
};

} // namespace TestSupport
