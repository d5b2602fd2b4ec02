#pragma once

#include "core/structures/STLForwardListBridge.h"

namespace Structures {

// A sequence walked both ways: also reaches its last element.
template <typename C, typename Eq> class STLListBridge : public STLForwardListBridge<C, Eq> {
public:
    using Element = typename STLForwardListBridge<C, Eq>::Element;

    // Borrowed; null when empty.
    [[nodiscard]] Element* last() { return this->m_container.empty() ? nullptr : &this->m_container.back(); }
};

} // namespace Structures
