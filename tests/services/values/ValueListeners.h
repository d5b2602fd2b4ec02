#pragma once

#include "core/base/FObject.h"
#include "core/base/UpdateHandler.h"
#include "objects/CmObject.h"
#include "objects/IMessage2.h"
#include "objects/IValue2.h"
#include "objects/IValueChangeReceiver.h"
#include "objects/IValueEditListener.h"

#include <cstdint>
#include <string>
#include <vector>

// Listeners that note what a value tells them: its dependents' change messages, its target's
// updates and edit messages, and a host receiver's calls.
namespace TestSupport {

// The change messages a dependent hears, in order.
class RecordingDependent : public FObject {
public:
    void update(FUnknown* changed, std::int32_t message) override
    {
        messages.push_back(message);
        lastChanged = changed;
    }
    std::vector<std::int32_t> messages;
    FUnknown* lastChanged = nullptr;
};

// Registers a recording dependent of the object for its lifetime; delivers the deferred queue.
class DependentOf {
public:
    explicit DependentOf(FObject& object)
        : m_object(object)
    {
        static_cast<void>(UpdateHandler::instance(true));
        m_object.addDependent(m_dependent.get());
    }
    ~DependentOf() { m_object.removeDependent(m_dependent.get()); }
    DependentOf(const DependentOf&) = delete;
    DependentOf& operator=(const DependentOf&) = delete;

    // The messages heard so far, after the deferred ones were delivered; the record is cleared.
    [[nodiscard]] std::vector<std::int32_t> take()
    {
        static_cast<void>(UpdateHandler::instance(true)->triggerDeferredUpdates(nullptr));
        return std::exchange(m_dependent->messages, {});
    }

private:
    FObject& m_object;
    IPtr<RecordingDependent> m_dependent = makeObject<RecordingDependent>();
};

// A value's target: counts updates and notes the IDs of the messages handed to it.
class RecordingValueTarget : public CmObject {
public:
    using CmObject::update;
    void update(CmObject* changed, std::int32_t message) override
    {
        ++updates;
        lastSender = changed;
        lastMessage = message;
    }
    [[nodiscard]] bool handleMessage(IMessage2& message) override
    {
        messageIds.emplace_back(message.getMessageID());
        return true;
    }
    std::int32_t updates = 0;
    CmObject* lastSender = nullptr;
    std::int32_t lastMessage = 0;
    std::vector<std::string> messageIds;
};

// A host receiver on the stack (its count is not kept); with an edit listener when asked.
class RecordingReceiver : public IValueChangeReceiver, public IValueEditListener {
public:
    explicit RecordingReceiver(bool listensToEdits)
        : m_listensToEdits(listensToEdits)
    { }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (m_listensToEdits && iidEqual(iid, IValueEditListener::iid)) {
            *object = static_cast<IValueEditListener*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    void valueChangePending(IValue2*, std::int32_t) override { }
    void valueChanged(IValue2* value, std::int32_t tag) override
    {
        calls.push_back("changed " + std::to_string(tag));
        lastValue = value;
    }
    void beginEdit(IValue2*) override { calls.emplace_back("begin"); }
    void endEdit(IValue2*) override { calls.emplace_back("end"); }

    std::vector<std::string> calls;
    IValue2* lastValue = nullptr;

private:
    bool m_listensToEdits;
};

} // namespace TestSupport
