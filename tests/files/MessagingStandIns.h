#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/base/MetaClass.h"
#include "objects/CmObject.h"
#include "objects/IMessage2.h"
#include "objects/IMessenger.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The file layer posts through the class registry's IMessenger and IMessage2 classes, which the
// services layer supplies. These stand in for them in the file layer's own tests.
namespace TestSupport {

// A message that keeps its ID and its interface values; other kinds are not needed here.
class StandInMessage : public FObject, public IMessage2 {
    DECLARE_FOBJECT_CLASS(StandInMessage, FObject, "StandInMessage")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IMessage2>(this, iid, object) || answerQuery<IMessage>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    [[nodiscard]] bool isMessageID(const char* id) const override { return id && m_id == id; }
    [[nodiscard]] const char* getMessageID() const override { return m_id.c_str(); }
    ResultCode setMessageID(const char* id) override
    {
        m_id = id ? id : "";
        return kResultOk;
    }
    ResultCode setUnknown(const char* name, FUnknown* unknown) override
    {
        if (unknown)
            m_unknowns[name] = IPtr<FUnknown>(unknown);
        else
            m_unknowns.erase(name);
        return kResultOk;
    }
    [[nodiscard]] FUnknown* getUnknown(const char* name) const override
    {
        const auto found = m_unknowns.find(name);
        return found == m_unknowns.end() ? nullptr : found->second.get();
    }
    ResultCode setInt(const char*, std::int64_t) override { return kNotImplemented; }
    ResultCode getInt(const char*, std::int64_t& value) const override { return value = 0, kResultFalse; }
    ResultCode setFloat(const char*, double) override { return kNotImplemented; }
    ResultCode getFloat(const char*, double& value) const override { return value = 0, kResultFalse; }
    ResultCode setString(const char*, const char*) override { return kNotImplemented; }
    [[nodiscard]] const char* getString(const char*) override { return nullptr; }
    ResultCode setWideString(const char*, const char16_t*) override { return kNotImplemented; }
    [[nodiscard]] const char16_t* getWideString(const char*) override { return nullptr; }
    ResultCode setText(const char*, const char16_t*) override { return kNotImplemented; }
    [[nodiscard]] const char16_t* getText(const char*) override { return nullptr; }

private:
    std::string m_id;
    std::map<std::string, IPtr<FUnknown>> m_unknowns;
};

// Hands every posted message to a function instead of queuing it.
class RecordingMessenger : public IMessenger {
public:
    explicit RecordingMessenger(std::function<void(CmObject*, IMessage2&)> onPost)
        : m_onPost(std::move(onPost))
    { }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        *object = iidEqual(iid, IMessenger::iid) || iidEqual(iid, FUnknown::iid) ? this : nullptr;
        return *object ? kResultOk : kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    void post(CmObject* target, IMessage* message) override
    {
        auto posted = adopt(static_cast<IMessage2*>(message)); // only stand-in messages are made
        m_onPost(target, *posted);
    }
    void cancel(CmObject*, IMessage*) override { }
    [[nodiscard]] bool hasPending(CmObject*) override { return false; }

private:
    std::function<void(CmObject*, IMessage2&)> m_onPost;
};

// Keeps posted messages until deliver hands them to their targets, as the main thread's delivery
// does; cancel drops a target's waiting messages.
class QueuingMessenger : public IMessenger {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        *object = iidEqual(iid, IMessenger::iid) || iidEqual(iid, FUnknown::iid) ? this : nullptr;
        return *object ? kResultOk : kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    void post(CmObject* target, IMessage* message) override
    {
        m_queue.emplace_back(target, adopt(static_cast<IMessage2*>(message))); // only stand-in messages are made
    }
    void cancel(CmObject* target, IMessage* message) override
    {
        const char* id = message ? static_cast<IMessage2*>(message)->getMessageID() : nullptr;
        std::erase_if(m_queue,
            [&](const auto& entry) { return entry.first == target && (!id || entry.second->isMessageID(id)); });
    }
    [[nodiscard]] bool hasPending(CmObject* target) override
    {
        return std::any_of(
            m_queue.begin(), m_queue.end(), [target](const auto& entry) { return entry.first == target; });
    }
    // Delivers what waits now; the number of messages delivered.
    std::size_t deliver()
    {
        auto queue = std::move(m_queue);
        m_queue.clear();
        for (auto& [target, message] : queue)
            static_cast<void>(target->handleMessage(*message)); // the target's answer is its own business
        return queue.size();
    }

private:
    std::vector<std::pair<CmObject*, IPtr<IMessage2>>> m_queue;
};

// While it lives, the class registry makes stand-in messages and hands out the messenger.
class MessagingScope {
public:
    explicit MessagingScope(IMessenger& messenger) { s_messenger = &messenger; }
    ~MessagingScope() { s_messenger = nullptr; }
    MessagingScope(const MessagingScope&) = delete;
    MessagingScope& operator=(const MessagingScope&) = delete;

private:
    static FUnknown* createMessage() { return static_cast<IMessage2*>(new StandInMessage); }
    static FUnknown* giveMessenger() { return s_messenger; }

    static inline IMessenger* s_messenger = nullptr;
    MetaClass m_messageClass { nullptr, &createMessage, IMessage2::iid.bytes() };
    MetaClass m_messengerClass { nullptr, &giveMessenger, IMessenger::iid.bytes() };
};

} // namespace TestSupport
