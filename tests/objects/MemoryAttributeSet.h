#pragma once

#include "objects/IAttributeSet.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// An attribute set of integers and object lists, kept in memory, that answers as the attribute
// set's contract says: lists adopt or borrow by the flag they were made with, refuse objects of the
// other mode, and restart from the front after their end. An adopting list releases its
// references when the set goes.
class MemoryAttributeSet : public IAttributeSet {
public:
    MemoryAttributeSet() = default;
    MemoryAttributeSet(const MemoryAttributeSet&) = delete;
    MemoryAttributeSet& operator=(const MemoryAttributeSet&) = delete;
    ~MemoryAttributeSet();

    bool setInt(const char* name, std::int64_t value, std::int32_t flags) override;
    [[nodiscard]] bool getInt(const char* name, std::int64_t& value) override;
    [[nodiscard]] bool appendObject(const char* name, CmObject* object, bool adopt) override;
    [[nodiscard]] IPtr<CmObject> nextObject(const char* name, const char* className) override;
    bool setObject(const char* name, CmObject* object, std::int16_t ownership) override;
    [[nodiscard]] IPtr<CmObject> getObject(const char* name, const char* className) override;

    [[nodiscard]] bool hasInt(const std::string& name) const { return m_integers.contains(name); }
    // The objects of the named list, borrowed; empty when there is none.
    [[nodiscard]] std::vector<CmObject*> listOf(const std::string& name) const;
    [[nodiscard]] bool isEmpty() const { return m_integers.empty() && m_lists.empty() && m_objects.empty(); }

private:
    struct ObjectList {
        bool adopts = false;
        std::vector<CmObject*> objects;
        std::size_t position = 0;
    };

    std::map<std::string, std::int64_t> m_integers;
    std::map<std::string, ObjectList> m_lists;
    // The named objects, each with a reference of the set's own when it owns it.
    std::map<std::string, std::pair<CmObject*, bool>> m_objects;
};

} // namespace TestSupport
