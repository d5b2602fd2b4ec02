#pragma once

#include "objects/CmObjectPredicate.h"

#include <utility>

namespace TestSupport {

// A predicate that calls a function with each element.
template <typename Test> class LambdaPredicate : public CmObjectPredicate {
public:
    explicit LambdaPredicate(Test test)
        : m_test(std::move(test))
    { }

    bool test(CmObject* element) override { return m_test(element); }

private:
    Test m_test;
};

} // namespace TestSupport
