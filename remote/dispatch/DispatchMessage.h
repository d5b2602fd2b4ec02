#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchResult.h"

#include <cstdint>
#include <vector>

namespace Remote {

// One method call on a remote object: the interface, the method's index within it, the arguments
// in declaration order, whether the caller waits for an answer, and after the call the return
// value. Attribute form: "iid" (nested CmUID set), "dispatchID", "flags"; the arguments, the
// return value and the sender travel beside it.
//
// Threads: used by one thread at a time. The current-message slot is per thread.
class DispatchMessage : public CmObject {
    DECLARE_CMOBJECT_CLASS(DispatchMessage, CmObject, "DispatchMessage")

    // Flag bit: the caller waits for the return value and the by-reference values.
    static constexpr std::int32_t kReplyWanted = 1;

    struct Argument {
        IPtr<CmVariant> value;
        bool byReference = false;
    };

    DispatchMessage() = default;
    // Copies the IDs, the dispatch ID and the flags and shares every argument value and the return
    // value.
    DispatchMessage(const DispatchMessage& other);
    DispatchMessage& operator=(const DispatchMessage& other);
    // Takes over the other's arguments and return value, leaving it with none.
    DispatchMessage(DispatchMessage&& other) noexcept;
    DispatchMessage& operator=(DispatchMessage&& other) noexcept;

    [[nodiscard]] const CmUID& getInterfaceID() const { return m_interfaceID; }
    void setInterfaceID(const FUID& iid) { m_interfaceID.assign(iid); }
    [[nodiscard]] const CmUID& getSenderNodeID() const { return m_senderNodeID; }
    void setSenderNodeID(const FUID& nodeID) { m_senderNodeID.assign(nodeID); }
    [[nodiscard]] std::int32_t getDispatchID() const { return m_dispatchID; }
    void setDispatchID(std::int32_t dispatchID) { m_dispatchID = dispatchID; }
    [[nodiscard]] std::int32_t getFlags() const { return m_flags; }
    void setFlags(std::int32_t flags) { m_flags = flags; }
    [[nodiscard]] bool isReplyWanted() const { return (m_flags & kReplyWanted) != 0; }

    // Appends an argument; the message takes over the caller's reference to the value (null is
    // taken as an empty value).
    void addArgument(CmVariant* value, bool byReference);
    [[nodiscard]] std::int32_t countArguments() const { return static_cast<std::int32_t>(m_arguments.size()); }
    // The value at the index, borrowed; past the end (or negative) an empty value that nothing
    // can change.
    [[nodiscard]] const CmVariant& getArgument(std::int32_t index) const;
    // The value at the index for writing back an in/out value, borrowed; null past the end.
    [[nodiscard]] CmVariant* getArgumentForUpdate(std::int32_t index);
    [[nodiscard]] bool isByReference(std::int32_t index) const;

    // The return value, borrowed; an empty one is made and kept when there is none. A returned
    // Remote::Object without owner (or such objects in a returned container) is bound to the
    // sender node, so that it goes away with that node.
    CmVariant& getReturnValue();
    // The stored value without binding, borrowed; null when there is none.
    [[nodiscard]] CmVariant* peekReturnValue() const { return m_returnValue.get(); }
    // Stores the value: adopt takes over the caller's reference, otherwise the message adds one.
    void setReturnValue(CmVariant* value, bool adopt);

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Stops with false at the first of "iid", "dispatchID", "flags" that is missing.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The message the calling thread now executes, borrowed; null when none.
    [[nodiscard]] static DispatchMessage* getCurrent();

    // Makes a message the calling thread's current one for the scope's life (the slot holds a
    // reference); when the scope ends the message that was current before comes back, provided the
    // slot still holds this scope's message.
    class CurrentScope {
    public:
        explicit CurrentScope(DispatchMessage& message);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        DispatchMessage& m_message;
        IPtr<DispatchMessage> m_outer;
        bool m_entered = false;
    };

private:
    CmUID m_interfaceID;
    CmUID m_senderNodeID;
    std::int32_t m_dispatchID = -1;
    std::int32_t m_flags = 0;
    std::vector<Argument> m_arguments;
    IPtr<CmVariant> m_returnValue;
    const CmVariant m_noArgument {};
};

} // namespace Remote
