/*
 * Supplies the interface that the stub and dispatcher tests call, in its three parts: a method
 * table, a proxy that forwards calls through that table, and an adapter that runs them. A call on
 * IMeterStub becomes a message with the table's method number, and MeterAdapter's invoke uses the
 * same table to turn it back into a method call.
 */
#pragma once

#include "objects/CmUID.h"
#include "remote/objects/Object.h"
#include "remote/stubs/RemoteInterface.h"

#include <atomic>
#include <cstdint>

// A remote interface of the tests, with one method of each kind the table form carries.
class IMeter : public FUnknown {
public:
    static constexpr FUID iid { 0x7E570001, 0x00000000, 0x00000000, 0x00000001 };
    static constexpr const char* kInterfaceName = "IMeter";

    virtual std::int32_t scale(std::int32_t value, bool negate) = 0;
    virtual std::int32_t reset() = 0;
    virtual bool readLevel(std::int32_t channel, double* level) = 0;
    virtual void notify(std::int32_t code) = 0;
    virtual CmUID* echoId(CmUID* id) = 0;

protected:
    // Protected and not virtual: holders release a reference and cannot delete through this
    // interface.
    ~IMeter() = default;
};

// The numbers are the dispatch IDs used in messages, so the tests' hand-built calls depend on
// them. notify is one-way and brings no result back; echoId refuses a call whose object is missing
// or of another class.
template <> struct Remote::InterfaceTable<IMeter> {
    using Methods = MethodList<RemoteMethod<&IMeter::scale, 0>, RemoteMethod<&IMeter::reset, 1>,
        RemoteMethod<&IMeter::readLevel, 2>, RemoteMethod<&IMeter::notify, 3, kOneWay>,
        RemoteMethod<&IMeter::echoId, 4, kRequireObjects>>;
};

class IMeterStub : public Remote::InterfaceStubOf<IMeter> {
public:
    std::int32_t scale(std::int32_t value, bool negate) override { return call<&IMeter::scale>(value, negate); }
    std::int32_t reset() override { return call<&IMeter::reset>(); }
    bool readLevel(std::int32_t channel, double* level) override { return call<&IMeter::readLevel>(channel, level); }
    void notify(std::int32_t code) override { call<&IMeter::notify>(code); }
    CmUID* echoId(CmUID* id) override { return call<&IMeter::echoId>(id); }
};

class MeterAdapter : public Remote::Object, public Remote::SkeletonOf<IMeter> {
    DECLARE_FOBJECT_CLASS(MeterAdapter, Remote::Object, "MeterAdapter")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    MeterAdapter()
        : Object("meter")
    { }

    std::int32_t scale(std::int32_t value, bool negate) override { return negate ? -value * 10 : value * 10; }
    std::int32_t reset() override
    {
        ++resets;
        return 0;
    }
    // Only channel 1 exists; for others the out value is left untouched.
    bool readLevel(std::int32_t channel, double* level) override
    {
        if (channel != 1)
            return false;
        *level = 0.75;
        return true;
    }
    void notify(std::int32_t code) override { lastCode = code; }
    // The caller owns the returned clone, as take() gives up the pointer without releasing it.
    CmUID* echoId(CmUID* id) override { return id ? static_cast<CmUID*>(id->clone().take()) : nullptr; }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IMeter>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    // Method numbers mean something only within one interface, so the ID is compared before the
    // table is used.
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        if (message.getInterfaceID() != IMeter::iid)
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }

    // Atomic, so that tests can read them whichever thread ran the call; -1 means that no notify
    // has arrived.
    std::atomic<std::int32_t> resets { 0 };
    std::atomic<std::int32_t> lastCode { -1 };
};
