#pragma once

#include "core/base/FObject.h"

#include <cstdint>

namespace Objects::detail {

// A member object through which an FObject serves an interface whose operations clash with its
// own (same name and arguments, another result). The view's interface query and reference count
// are the owner's, so the view lives and dies with it.
template <typename Interface> class InterfaceView : public Interface {
public:
    explicit InterfaceView(FObject& owner)
        : m_owner(owner)
    { }
    InterfaceView(const InterfaceView&) = delete;
    InterfaceView& operator=(const InterfaceView&) = delete;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        return m_owner.queryInterface(iid, object);
    }
    std::uint32_t addRef() override { return m_owner.addRef(); }
    std::uint32_t release() override { return m_owner.release(); }

private:
    FObject& m_owner;
};

} // namespace Objects::detail
