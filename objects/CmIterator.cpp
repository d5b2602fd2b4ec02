/*
 * Builds seeking, multi-step moves and equality searches on the virtual steps of the concrete
 * iterator. Each loop tests done first, because current is null there and isEqual could not be
 * called.
 */
#include "objects/CmIterator.h"

#include "objects/CmObject.h"

bool CmIterator::seek(const CmObject* element)
{
    first();
    while (!done() && current() != element)
        next();
    return true;
}

CmObject* CmIterator::advance(std::int32_t steps)
{
    // Stepping stops once done: next() would not move any further.
    for (std::int32_t i = 0; i < steps && !done(); ++i)
        next();
    return current();
}

CmObject* CmIterator::retreat(std::int32_t steps)
{
    for (std::int32_t i = 0; i < steps && !done(); ++i)
        previous();
    return current();
}

CmObject* CmIterator::findNext(const CmObject* object)
{
    while (!done() && !current()->isEqual(object))
        next();
    CmObject* found = current();
    // Leaves the match behind so that a repeated call finds the following one.
    next();
    return found;
}

CmObject* CmIterator::findPrevious(const CmObject* object)
{
    while (!done() && !current()->isEqual(object))
        previous();
    CmObject* found = current();
    previous();
    return found;
}
