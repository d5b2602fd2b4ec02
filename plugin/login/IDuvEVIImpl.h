#pragma once

#include "core/base/FUID.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

#include <mutex>
#include <string>

class IHostClasses;

namespace RemoteVUX {

// The login object clients create through the remote factory: tells a client whether it must log
// in and takes its credential, either the password's digest as 32 hexadecimal digits (either
// case) or the salted text (the login interface's ID as 32 upper-case digits, then the password),
// digested here. While no password is set every credential is refused.
//
// The caller is the node the call came from (the message's sender, which the bindings set to the
// connection's node). A successful login, or the answer "no login needed", admits that node: it is
// listed among the connected nodes and the call filter lets its calls through until this object
// goes (or the node disconnects).
//
// Threads: calls arrive on the binding's workers; the admission tables lock themselves.
class IDuvEVIImpl : public Remote::Object, public Remote::SkeletonOf<IDuvEVI> {
    DECLARE_CMOBJECT_CLASS(IDuvEVIImpl, Remote::Object, "IDuvEVIImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    static constexpr const char* kDefaultName = "DUVEVI";
    static constexpr const char* kVersion = "1.0.8";

    // Named after the host's application (16-bit name of its application information, else the
    // 8-bit name of its host information, else kDefaultName); the classes are borrowed.
    explicit IDuvEVIImpl(IHostClasses* classes);
    ~IDuvEVIImpl() override;

    // The answers for a caller node; isLoginNeeded and login as called in this process ask for the
    // node of the message this thread runs (none: an empty ID, which is never admitted).
    [[nodiscard]] bool isLoginNeededFor(const FUID& sender);
    [[nodiscard]] std::int64_t loginFor(const FUID& sender, const CmObject* credential);

    // --- IDuvEVI.
    CmString* getName() override;
    bool isLoginNeeded() override;
    std::int64_t login(CmString* credential) override;
    CmString* getVersion() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // Methods 1 and 2 with the message's sender; the others by the dispatcher.
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    [[nodiscard]] const std::u16string& getDisplayName() const { return m_name; }
    // The node this object admitted; empty when none.
    [[nodiscard]] FUID getAdmittedNode() const;

protected:
    IDuvEVIImpl(const IDuvEVIImpl& other);

private:
    void admit(const FUID& sender);

    std::u16string m_name;
    IHostClasses* m_hostClasses = nullptr;
    mutable std::mutex m_admittedLock;
    FUID m_admittedNode;
};

} // namespace RemoteVUX
