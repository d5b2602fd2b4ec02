#pragma once

#include "objects/CmContainer.h"

#include <memory>
#include <vector>

namespace TestSupport {

// A container that answers only what every container must (add, the removals, its iterator,
// clone) and keeps its element count in the size field, so that everything else runs through
// CmContainer's and CmIterator's own walking forms. Appends in order; remove finds the identical
// pointer. Its iterator steps one element at a time.
class WalkList : public CmContainer {
public:
    WalkList() = default;
    explicit WalkList(Ownership mode) { setOwnership(mode); }
    ~WalkList() override { removeAll(); }

    [[nodiscard]] IPtr<CmObject> clone() const override;
    [[nodiscard]] bool add(CmObject* element) override;
    bool remove(const CmObject* object) override;
    bool removeAt(CmIterator& iterator) override;
    bool removeAt(std::int32_t index) override;
    void removeAll() override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

private:
    std::vector<CmObject*> m_elements;
};

} // namespace TestSupport
