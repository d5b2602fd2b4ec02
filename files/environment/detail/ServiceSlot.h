#pragma once

#include "core/base/IPtr.h"

namespace Files::detail {

// One user-interface service of the application environment: always holds a service, a new
// do-nothing one (DoNothing) when none is given.
template <typename Interface, typename DoNothing> class ServiceSlot {
public:
    ServiceSlot()
        : m_service(makeObject<DoNothing>())
    { }

    // Borrowed: valid until the next set.
    [[nodiscard]] Interface* get() const { return m_service.get(); }

    // Holds its own reference to the service and releases the one it held; the service already
    // held changes nothing; null installs a new do-nothing service.
    void set(Interface* service)
    {
        if (service)
            m_service = service;
        else
            m_service = makeObject<DoNothing>();
    }

private:
    IPtr<Interface> m_service;
};

} // namespace Files::detail
