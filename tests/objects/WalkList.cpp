/*
 * Implements a plain vector-backed container and its iterator for tests of the shared container
 * code. Every change of the vector is followed by setSize and then by enterElement or
 * leaveElement, which keeps the base class's element count and ownership handling in step. The
 * removals by pointer, by iterator and of everything all end in removeAt(index).
 */
#include "tests/objects/WalkList.h"

#include <algorithm>

namespace TestSupport {

namespace {

// Refers to the list's own vector, so it must not outlive the list. The index is signed because
// stepping back from 0 gives -1, which counts as done; last() on an empty list gives -1 too.
class WalkListIterator : public CmIterator {
public:
    explicit WalkListIterator(const std::vector<CmObject*>& elements)
        : m_elements(elements)
    { }

    bool done() const override { return m_index < 0 || m_index >= std::int32_t(m_elements.size()); }
    CmObject* next() override { return done() ? nullptr : m_elements[std::size_t(m_index++)]; }
    CmObject* previous() override { return done() ? nullptr : m_elements[std::size_t(m_index--)]; }
    CmObject* current() const override { return done() ? nullptr : m_elements[std::size_t(m_index)]; }
    void first() override { m_index = 0; }
    void last() override { m_index = std::int32_t(m_elements.size()) - 1; }

private:
    const std::vector<CmObject*>& m_elements;
    std::int32_t m_index = 0;
};

} // namespace

IPtr<CmObject> WalkList::clone() const
{
    auto copy = makeObject<WalkList>();
    static_cast<void>(copy->copyFrom(*this));
    return copy;
}

bool WalkList::add(CmObject* element)
{
    if (!element)
        return false;
    m_elements.push_back(element);
    setSize(std::int32_t(m_elements.size()));
    enterElement(element);
    return true;
}

bool WalkList::remove(const CmObject* object)
{
    const auto found = std::find(m_elements.begin(), m_elements.end(), object);
    return found != m_elements.end() && removeAt(std::int32_t(found - m_elements.begin()));
}

bool WalkList::removeAt(CmIterator& iterator)
{
    // A finished iterator yields null, which add never stores, so nothing is found and the result
    // is false.
    return remove(iterator.current());
}

bool WalkList::removeAt(std::int32_t index)
{
    if (index < 0 || index >= std::int32_t(m_elements.size()))
        return false;
    CmObject* element = m_elements[std::size_t(index)];
    m_elements.erase(m_elements.begin() + index);
    setSize(std::int32_t(m_elements.size()));
    // Called last, with the pointer saved before the erase, when the list no longer refers to the
    // element.
    leaveElement(element);
    return true;
}

void WalkList::removeAll()
{
    // Working from the back means that no erase has to shift other elements.
    while (!m_elements.empty())
        removeAt(std::int32_t(m_elements.size()) - 1);
}

std::unique_ptr<CmIterator> WalkList::newIterator() const
{
    return std::make_unique<WalkListIterator>(m_elements);
}

} // namespace TestSupport
