/*
 * Answers a client's device queries from one host list: invoke lets through messages for the
 * device-list interface, and the methods check their arguments, call the host and wrap its
 * borrowed device in an adapter. Without a host list, numbers are 0 and devices null.
 */
#include "project/devices/IDeviceListImpl.h"

#include "core/base/IHostClasses.h"
#include "project/devices/IDevice2Impl.h"

#include <string>

namespace RemoteVUX {

IDeviceListImpl::IDeviceListImpl(IHostClasses* classes)
{
    FUnknown* made = nullptr;
    if (!classes || classes->createInstance(IHostDeviceList::kClassId, &made) != kResultOk || !made)
        return;
    // The host made this object for the device-list class: it is that list, with the one
    // reference the class maker gave.
    m_hostList = IPtr<IHostDeviceList>::adopt(static_cast<IHostDeviceList*>(made));
}

IDeviceListImpl::~IDeviceListImpl() = default;

ResultCode IDeviceListImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IDeviceList>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

Remote::DispatchResult IDeviceListImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IDeviceList::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

std::int32_t IDeviceListImpl::getDeviceCount()
{
    return m_hostList ? m_hostList->getDeviceCount() : 0;
}

IDevice2* IDeviceListImpl::getDevice(std::int32_t index)
{
    // The count is read afresh on each call; with 3 devices, index 3 or -1 answers null.
    if (!m_hostList || index < 0 || index >= m_hostList->getDeviceCount())
        return nullptr;
    FUnknown* device = m_hostList->getDevice(index);
    return device ? IDevice2Impl::handOut(makeObject<IDevice2Impl>(device)) : nullptr;
}

std::int32_t IDeviceListImpl::getNumberFor(CmString* name)
{
    std::string narrow;
    // The list is tested first, so no text is converted without one; a null name answers 0.
    if (!m_hostList || !IDevice2Impl::hostText(name, narrow))
        return 0;
    return m_hostList->getNumberFor(narrow.c_str());
}

IDevice2* IDeviceListImpl::getDeviceFor(CmString* name, std::int32_t index)
{
    std::string narrow;
    // Of the index only the sign is checked; one too high for the name relies on the host
    // answering null.
    if (!m_hostList || index < 0 || !IDevice2Impl::hostText(name, narrow))
        return nullptr;
    FUnknown* device = m_hostList->getDeviceFor(narrow.c_str(), index);
    return device ? IDevice2Impl::handOut(makeObject<IDevice2Impl>(device)) : nullptr;
}

} // namespace RemoteVUX
