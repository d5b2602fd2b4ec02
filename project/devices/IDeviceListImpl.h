#pragma once

#include "core/base/IPtr.h"
#include "project/hostapi/IHostDevice.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

class IHostClasses;

namespace RemoteVUX {

// Serves IDeviceList for one client: the host's list of devices, made through the host's class
// maker when the adapter is made. Every device asked for gets a new device adapter. An index
// outside the host's count never reaches the host.
//
// Threads: calls arrive on any call thread; the adapter holds no lock (the host list is set once).
class IDeviceListImpl : public Remote::Object, public Remote::SkeletonOf<IDeviceList> {
    DECLARE_FOBJECT_CLASS(IDeviceListImpl, Remote::Object, "IDeviceListImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // Asks the host's class maker (borrowed; may be null) for its device list. Not published here:
    // the remote factory publishes what it makes.
    explicit IDeviceListImpl(IHostClasses* classes);

    [[nodiscard]] bool hasHostList() const { return static_cast<bool>(m_hostList); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    std::int32_t getDeviceCount() override;
    IDevice2* getDevice(std::int32_t index) override;
    std::int32_t getNumberFor(CmString* name) override;
    IDevice2* getDeviceFor(CmString* name, std::int32_t index) override;

protected:
    ~IDeviceListImpl() override;

private:
    IPtr<IHostDeviceList> m_hostList;
};

} // namespace RemoteVUX
