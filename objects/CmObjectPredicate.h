#pragma once

class CmObject;

// A test on the elements of a container, for the container's predicate walks (forEach,
// findFirst, findLast, selectInto, forEachParallel). The element is borrowed for the call.
class CmObjectPredicate {
public:
    [[nodiscard]] virtual bool test(CmObject* element) = 0;

protected:
    ~CmObjectPredicate() = default;
};
