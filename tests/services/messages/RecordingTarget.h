#pragma once

#include "objects/CmObject.h"
#include "objects/IMessage2.h"

#include <functional>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

// Deliveries as "target:messageID", in order, from any thread.
class DeliveryLog {
public:
    void note(const std::string& entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    [[nodiscard]] std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_entries, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// A message target that notes each message it gets and then runs its hook.
class RecordingTarget : public CmObject {
public:
    RecordingTarget(DeliveryLog& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    { }
    [[nodiscard]] bool handleMessage(IMessage2& message) override
    {
        m_log.note(m_name + ":" + message.getMessageID());
        if (onMessage)
            onMessage(message);
        return true;
    }

    std::function<void(IMessage2&)> onMessage;

private:
    DeliveryLog& m_log;
    const std::string m_name;
};

} // namespace TestSupport
