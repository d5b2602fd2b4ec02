#pragma once

#include "files/filesystem/FFileIterator.h"

class IVfsIterator;

// A folder walk of a file-system component seen as a file iterator. Holds one reference to the
// component's iterator; the current path belongs to this object.
class FFileSysIteratorAdapter : public FFileIterator {
public:
    // Takes a reference of its own to the iterator.
    explicit FFileSysIteratorAdapter(IVfsIterator& iterator);
    ~FFileSysIteratorAdapter() override;
    FFileSysIteratorAdapter(const FFileSysIteratorAdapter&) = delete;
    FFileSysIteratorAdapter& operator=(const FFileSysIteratorAdapter&) = delete;

    // Null before the first step and after the end.
    [[nodiscard]] FPath* current() override { return m_current.get(); }
    [[nodiscard]] FPath* next() override;
    // Back to the start, and at once at the first item, which current then answers.
    void rewind() override;
    // Another walk over the same component iterator.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IVfsIterator* m_iterator;
    IPtr<FPath> m_current;
};
