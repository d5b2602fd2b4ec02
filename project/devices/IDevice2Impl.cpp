/*
 * Presents a host device to remote callers as an IDevice2. A call arrives in invoke, goes through
 * dispatch to a getter, and the getter takes its own reference to the host device first, so
 * releaseHostObject may run meanwhile; once the device is gone, getters answer null or 0. Text
 * from the host's shared buffer is copied under one lock for all adapters. Child devices go
 * through nodeAdapters and adapterOf, which look for an adapter the calling node already owns
 * before making a new one. Returned objects carry a reference that passes to the caller.
 */
#include "project/devices/IDevice2Impl.h"

#include "core/base/Singleton.h"
#include "core/text/String.h"
#include "objects/CmArray.h"
#include "objects/CmString.h"
#include "plugin/hostapi/IHostTime.h"
#include "plugin/values/IValue2Impl.h"
#include "project/detail/HeldInterface.h"
#include "project/meters/MeterValueImpl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"

#include <atomic>

namespace RemoteVUX {

namespace {

// The child search list's first room and growth.
constexpr std::int32_t kSearchRoom = 500;
constexpr std::int32_t kSearchDelta = 100;
// Result lists grow in steps of 10.
constexpr std::int32_t kListDelta = 10;

// Serialises the host's text getters that share its buffer, across every device adapter.
std::atomic<FLock*> s_deviceNameLock = nullptr;

// Made on first use through processObject. Callers must test for null, which is the answer once
// the module unloads.
FLock* deviceNameLock()
{
    return processObject(s_deviceNameLock, [] { return new FLock("FLock"); });
}

using Project::detail::queryHost;

// Null text stays null, while empty text gives an empty string object, so a caller can tell the
// two apart.
CmString* newText(const char* text)
{
    return text ? makeObject<CmString>(text).take() : nullptr;
}

CmString* newText(const char16_t* text)
{
    return text ? makeObject<CmString>(text).take() : nullptr;
}

// A host text getter that shares the host's buffer: called and copied under the device name lock.
template <typename Get> CmString* sharedText(Get&& get)
{
    FLock* lock = deviceNameLock();
    if (!lock)
        return nullptr; // the module unloads: nobody is served any more
    std::lock_guard locked(*lock);
    // The result is built before the guard is destroyed, so the copy is complete when the next
    // getter may reuse the buffer.
    return newText(get());
}

} // namespace

// An object without IHostDevice leaves m_hostDevice empty; the adapter still exists, and its
// getters answer null or 0.
IDevice2Impl::IDevice2Impl(FUnknown* hostDevice)
    : m_hostDevice(queryHost<IHostDevice>(hostDevice))
{
    static_cast<void>(publish()); // false once the local node was shut down: then nobody calls it
    attachToHost(getHostObject());
}

// Detaching comes first, while getHostObject can still name the device that was attached.
IDevice2Impl::~IDevice2Impl()
{
    detachFromHost();
    releaseHostObject();
}

// Replaces each backslash inside the path with kBackslashText and copies the other characters as
// they are. The result can be longer than the reserved room, in which case the string grows.
std::string IDevice2Impl::escapePath(const std::string& path)
{
    std::string escaped;
    escaped.reserve(path.size());
    for (const char c : path) {
        if (c == '\\')
            escaped += kBackslashText;
        else
            escaped += c;
    }
    return escaped;
}

// The reverse of escapePath for one name: at each position a whole marker becomes one backslash,
// and anything else is copied one character at a time. A marker cut short at the end of the name
// is therefore kept as plain text.
std::string IDevice2Impl::unescapeName(const std::string& name)
{
    const std::string marker = kBackslashText;
    std::string plain;
    plain.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        if (name.compare(at, marker.size(), marker) == 0) {
            plain += '\\';
            at += marker.size();
        } else {
            plain += name[at++];
        }
    }
    return plain;
}

// Converts a copy, because convertTo8Bit changes the string it is called on and the caller's text
// must stay as it was. On false, narrow is left untouched.
bool IDevice2Impl::hostText(CmString* text, std::string& narrow)
{
    if (!text)
        return false;
    String copy(static_cast<const String&>(*text));
    if (!copy.convertTo8Bit() || !copy.text8())
        return false;
    narrow = copy.text8();
    return true;
}

ResultCode IDevice2Impl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IDevice2>(this, iid, object))
        return kResultOk;
    return FHostClassWrapper::queryInterface(iid, object);
}

Remote::DispatchResult IDevice2Impl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IDevice2::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

// Borrowed: the pointer is good only while m_hostDevice holds the device. Code that calls the
// device uses hostDevice() instead.
FUnknown* IDevice2Impl::getHostObject()
{
    return m_hostDevice.peek();
}

// Asks for IHostDevice before comparing, since one object may have a different address for each of
// its interfaces.
bool IDevice2Impl::isHostObject(FUnknown* changed)
{
    IPtr<IHostDevice> asked = queryHost<IHostDevice>(changed);
    return asked.get() == m_hostDevice.peek();
}

void IDevice2Impl::releaseHostObject()
{
    m_hostDevice.release();
}

IPtr<IHostDevice> IDevice2Impl::hostDevice() const
{
    return m_hostDevice.get();
}

// Borrows hostValue and returns a new adapter with a reference for the caller. The time interface
// is tested first because the plain adapter is the fallback for everything else.
IValue2* IDevice2Impl::adaptValue(FUnknown* hostValue)
{
    if (!hostValue)
        return nullptr;
    IPtr<IValue2Impl> adapter;
    if (queryHost<IHostTime>(hostValue))
        adapter = makeObject<TimeValueImpl>(hostValue);
    else
        adapter = makeObject<IValue2Impl>(hostValue);
    return static_cast<IValue2*>(adapter.take());
}

// Gives the adapter's reference to the caller; an empty pointer becomes null.
IDevice2* IDevice2Impl::handOut(IPtr<IDevice2Impl> adapter)
{
    return adapter ? static_cast<IDevice2*>(adapter.take()) : nullptr;
}

CmString* IDevice2Impl::getName()
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? newText(host->getName()) : nullptr;
}

CmString* IDevice2Impl::getTitle()
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? sharedText([&] { return host->getTitle(); }) : nullptr;
}

std::int32_t IDevice2Impl::getNumber()
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? host->getNumber() : 0;
}

std::int32_t IDevice2Impl::getNumberAt(std::int32_t index)
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? host->getNumberAt(index) : 0;
}

CmString* IDevice2Impl::getTextAt(std::int32_t index)
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? sharedText([&] { return host->getTextAt(index); }) : nullptr;
}

IValue2* IDevice2Impl::getValue(CmString* name)
{
    IPtr<IHostDevice> host = hostDevice();
    std::string narrow;
    if (!host || !hostText(name, narrow))
        return nullptr;
    // The name value keeps this reference until the function returns, so the host's object
    // outlives the making of its adapter.
    IPtr<FUnknown> value = adopt(host->getValue(narrow.c_str())); // the host's reference, ours
    return adaptValue(value.get());
}

IValue2* IDevice2Impl::getValueAt(std::int32_t index)
{
    IPtr<IHostDevice> host = hostDevice();
    // Only negative indexes are refused here. One past the end goes to the host, and a null answer
    // becomes null in adaptValue.
    if (!host || index < 0)
        return nullptr;
    IPtr<FUnknown> value = adopt(host->getValueAt(index)); // the host's reference, ours
    return adaptValue(value.get());
}

std::int32_t IDevice2Impl::getChildCount()
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? host->getChildCount() : 0;
}

// Collects the device adapters the calling node already owns, so that asking twice for a child can
// give the same adapter. The array adopts what it collects and lets it go with itself, so an
// adapter picked from it needs a reference of its own. Without a local node the array is empty.
IPtr<CmArray> IDevice2Impl::nodeAdapters() const
{
    // The calling node: the one this adapter was handed out to, else the sender of the call.
    CmUID caller = getOwnerNode();
    if (caller == CmUID()) {
        if (Remote::DispatchMessage* current = Remote::DispatchMessage::getCurrent())
            caller.assign(current->getSenderNodeID());
    }
    auto candidates = makeObject<CmArray>(kSearchRoom, kSearchDelta);
    candidates->setOwnership(Ownership::Adopt);
    if (Remote::LocalNode* node = Remote::LocalNode::instance())
        static_cast<void>(node->collectOwnedObjects(IDevice2::iid, kClassName, caller, *candidates)); // none: a new one
    return candidates;
}

// Finds the candidate that wraps the same host device, or makes a new adapter. The cast is
// unchecked, so candidates must hold nothing but IDevice2Impl objects; nodeAdapters asks for them
// by kClassName. This adapter itself is passed over. A null child, or one without IHostDevice,
// gives an empty pointer.
IPtr<IDevice2Impl> IDevice2Impl::adapterOf(FUnknown* child, CmArray& candidates) const
{
    IPtr<IHostDevice> device = queryHost<IHostDevice>(child); // keeps the child while deciding
    if (!device)
        return {};
    for (std::int32_t at = 0; at < candidates.count(); ++at) {
        auto* candidate = static_cast<IDevice2Impl*>(candidates.at(at));
        if (candidate != this && candidate->hostDevice().get() == device.get())
            return IPtr<IDevice2Impl>(candidate);
    }
    return makeObject<IDevice2Impl>(device.get());
}

IDevice2* IDevice2Impl::getChild(std::int32_t index)
{
    IPtr<IHostDevice> host = hostDevice();
    // With three children, indexes 0 to 2 pass. The child is then used as a borrowed pointer,
    // unlike the values above, whose references are adopted.
    if (!host || index < 0 || index >= host->getChildCount())
        return nullptr;
    FUnknown* child = host->getChild(index);
    if (!child)
        return nullptr;
    IPtr<CmArray> candidates = nodeAdapters();
    return handOut(adapterOf(child, *candidates));
}

CmString* IDevice2Impl::getPath()
{
    IPtr<IHostDevice> host = hostDevice();
    if (!host)
        return nullptr;
    // Copied out under the lock and escaped after it, so the lock is held no longer than the
    // host's buffer is read.
    std::string path;
    {
        FLock* lock = deviceNameLock();
        if (!lock)
            return nullptr;
        std::lock_guard locked(*lock);
        const char* hostPath = host->getPath();
        if (!hostPath)
            return nullptr;
        path = hostPath;
    }
    return newText(escapePath(path).c_str());
}

CmString* IDevice2Impl::getTextAtPair(std::int32_t first, std::int32_t second)
{
    IPtr<IHostDevice> host = hostDevice();
    return host ? sharedText([&] { return host->getTextAtPair(first, second); }) : nullptr;
}

CmContainer* IDevice2Impl::getChildren()
{
    IPtr<IHostDevice> host = hostDevice();
    if (!host)
        return nullptr;
    auto children = makeObject<CmArray>(0, kListDelta);
    children->setOwnership(Ownership::Adopt);
    const std::int32_t count = host->getChildCount();
    // One search serves the whole list. Without children candidates stays null, which is fine
    // because the loop that dereferences it does not run.
    IPtr<CmArray> candidates = count > 0 ? nodeAdapters() : IPtr<CmArray>();
    for (std::int32_t index = 0; index < count; ++index) {
        IPtr<IDevice2Impl> adapter = adapterOf(host->getChild(index), *candidates);
        if (!adapter)
            continue; // the host has no child there: left out
        // When add fails, the local pointer keeps the reference and releases the adapter at the
        // end of the pass.
        if (children->add(adapter.get()))
            static_cast<void>(adapter.take()); // the array adopted this reference
    }
    return children.take();
}

IDevice2* IDevice2Impl::findChild(CmString* name)
{
    IPtr<IHostDevice> host = hostDevice();
    std::string narrow;
    if (!host || !hostText(name, narrow))
        return nullptr;
    // Callers pass names in escaped form while the host's names are plain, so the wanted name is
    // unescaped once before the loop.
    const std::string wanted = unescapeName(narrow);
    const std::int32_t count = host->getChildCount();
    for (std::int32_t index = 0; index < count; ++index) {
        FUnknown* child = host->getChild(index);
        IPtr<IHostDevice> device = queryHost<IHostDevice>(child);
        if (!device)
            continue;
        // The match is exact, including case, and the first child with the name wins.
        const char* childName = device->getName();
        if (!childName || wanted != childName)
            continue;
        // Searched only after a match, so a name that is not found costs no walk over the node's
        // objects.
        IPtr<CmArray> candidates = nodeAdapters();
        return handOut(adapterOf(child, *candidates));
    }
    return nullptr;
}

CmContainer* IDevice2Impl::getMeters()
{
    IPtr<IHostDevice> host = hostDevice();
    if (!host)
        return nullptr;
    // The meter list is reached as a value with a fixed name and then asked for its list
    // interface. Null means the device has no such list; a list without meters gives an empty
    // array.
    IPtr<FUnknown> entry = adopt(host->getValue(kMeterValueName)); // the host's reference, ours
    IPtr<IHostMeterList> meters = queryHost<IHostMeterList>(entry.get());
    if (!meters)
        return nullptr;
    auto list = makeObject<CmArray>(0, kListDelta);
    list->setOwnership(Ownership::Adopt);
    const std::int32_t count = meters->getMeterCount();
    for (std::int32_t index = 0; index < count; ++index) {
        // Each index gets an adapter, so list positions follow meter indexes while add succeeds.
        // In getChildren a missing child is left out instead: with child 1 missing, child 2 moves
        // to position 1.
        auto meter = makeObject<MeterValueImpl>(meters->getMeter(index));
        if (list->add(meter.get()))
            static_cast<void>(meter.take()); // the array adopted this reference
    }
    return list.take();
}

} // namespace RemoteVUX
