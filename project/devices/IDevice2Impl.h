#pragma once

#include "core/base/IPtr.h"
#include "plugin/FHostClassWrapper.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostDevice.h"
#include "remote/interfaces/HostInterfaces.h"

#include <cstdint>
#include <string>

class CmArray;

namespace RemoteVUX {

// Serves IDevice2 for one host device: its texts, values, children and meters. Each client node
// has one adapter per child device it reached through getChild, getChildren or findChild, as long
// as that adapter stays published; the device list makes a new adapter on every call.
//
// Paths travel with each backslash written as "&backslash", and findChild reads it back. Indices
// the host would not know (negative, or beyond the host's count of children) never reach it.
//
// Threads: calls arrive on any call thread, several at once. The host's text getters of all
// devices share one buffer, so the title, text, path and text-pair getters of every device
// adapter are serialised by one process-wide lock, held until the text is copied. The held host
// device carries a reference of the adapter's, so a call still running when the host reports the
// device gone finishes on a living object; afterwards every method answers 0 or null.
class IDevice2Impl : public FHostClassWrapper, public Remote::SkeletonOf<IDevice2> {
    DECLARE_FOBJECT_CLASS(IDevice2Impl, FHostClassWrapper, "IDevice2Impl")
    DECLARE_FOBJECT_REFCOUNT(FHostClassWrapper)

    // What a path's backslash is written as.
    static constexpr const char* kBackslashText = "&backslash";
    // The name of the device value that lists its meters.
    static constexpr const char* kMeterValueName = "meter";

    // Adapts a host device (borrowed; null, or an object without the host device interface, gives
    // an adapter without host device), publishes the adapter and follows the device through the
    // host's update handler.
    explicit IDevice2Impl(FUnknown* hostDevice);

    // The path as clients see it: every backslash written as kBackslashText.
    [[nodiscard]] static std::string escapePath(const std::string& path);
    // A client's name back as the host's: every kBackslashText read as a backslash.
    [[nodiscard]] static std::string unescapeName(const std::string& name);
    // The 8-bit text the host is handed for a client's text; false for null or a text that has no
    // 8-bit form (the host is then not called).
    [[nodiscard]] static bool hostText(CmString* text, std::string& narrow);

    // Remote::Object
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // FHostClassWrapper: the host device (borrowed), identity by the host device interface.
    [[nodiscard]] FUnknown* getHostObject() override;
    [[nodiscard]] bool isHostObject(FUnknown* changed) override;
    void releaseHostObject() override;

    // IDevice2 (texts, lists and interfaces are new for the caller)
    CmString* getName() override;
    CmString* getTitle() override;
    std::int32_t getNumber() override;
    std::int32_t getNumberAt(std::int32_t index) override;
    CmString* getTextAt(std::int32_t index) override;
    IValue2* getValue(CmString* name) override;
    IValue2* getValueAt(std::int32_t index) override;
    std::int32_t getChildCount() override;
    IDevice2* getChild(std::int32_t index) override;
    CmString* getPath() override;
    CmString* getTextAtPair(std::int32_t first, std::int32_t second) override;
    CmContainer* getChildren() override;
    IDevice2* findChild(CmString* name) override;
    CmContainer* getMeters() override;

    // The held host device with a reference of the caller's own; null when there is none.
    [[nodiscard]] IPtr<IHostDevice> hostDevice() const;

    // The value adapter of a host value (borrowed): a time value's when the value answers the
    // host time interface, else a plain one; one reference for the caller, null for null.
    [[nodiscard]] static IValue2* adaptValue(FUnknown* hostValue);
    // The adapter's IDevice2 with one reference for the caller; null for none.
    [[nodiscard]] static IDevice2* handOut(IPtr<IDevice2Impl> adapter);

protected:
    ~IDevice2Impl() override;

private:
    // The calling node's adapters of devices, each with a reference (the array adopts them).
    [[nodiscard]] IPtr<CmArray> nodeAdapters() const;
    // The calling node's adapter of the child (borrowed host object), reused from the candidates
    // when one of them holds it, else a new one; null for a null child.
    [[nodiscard]] IPtr<IDevice2Impl> adapterOf(FUnknown* child, CmArray& candidates) const;

    Project::detail::HeldInterface<IHostDevice> m_hostDevice;
};

} // namespace RemoteVUX
