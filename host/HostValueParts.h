#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>
#include <mutex>
#include <string>

class IUpdateHandler;
class IValue2;
class IValueChangeReceiver;

// What the host's values (its free values and the transport's) have in common: the interfaces they
// answer, the text they give and read, and whom they tell of a change.
namespace HostValueParts {

// Whether iid names an interface every host value answers with its IValue2 (FUnknown and the value
// interfaces up to IValue2).
[[nodiscard]] bool isValueInterface(const TUID& iid);

// IParameter::getText: the text (ASCII), cut to what a buffer of kTextUnits units holds with its
// 0. Nothing without a buffer.
void writeText(const std::string& text, char16_t* buffer);
// IValue::getTextBuffer with that text.
void answerText(const std::string& text, char16_t* buffer, std::int32_t* size);
// A text that is a decimal number and nothing else (ASCII, at most 64 characters, blanks before it
// and spaces after it allowed): true with its number, which may be infinite or not a number (the
// caller decides what it takes); false otherwise, value left as it was.
[[nodiscard]] bool numberOf(const char16_t* text, double& value);

} // namespace HostValueParts

// Whom a host value tells of its changes: the receiver a client set with its tag, and the value's
// dependents at the host's update handler while its change messages are on (they are when made).
//
// Threads: any (its state is guarded; nobody is called under its lock).
class ValueRecipients {
public:
    // Holds one reference to the update handler (null: no dependents are told) while it lives.
    explicit ValueRecipients(IUpdateHandler* updateHandler);
    ~ValueRecipients();
    ValueRecipients(const ValueRecipients&) = delete;
    ValueRecipients& operator=(const ValueRecipients&) = delete;

    void setTarget(IValueChangeReceiver* receiver, std::int32_t tag);
    // The receiver, borrowed, or null.
    [[nodiscard]] IValueChangeReceiver* getTarget();
    [[nodiscard]] std::int32_t getTag();
    void enableNotifications(bool enable);
    [[nodiscard]] bool notificationsOn();

    // Tells the receiver, if one is set, that value changed (with its tag), on this thread.
    void tellReceiver(IValue2* value);
    // Tells the dependents of value at the update handler that it changed, on this thread.
    void tellDependents(IValue2* value);

private:
    IUpdateHandler* const m_updateHandler; // one reference held
    std::mutex m_lock;
    IValueChangeReceiver* m_receiver = nullptr;
    std::int32_t m_tag = 0;
    bool m_notifications = true;
};
