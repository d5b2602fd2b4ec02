#pragma once

#include "objects/CmObject.h"
#include "objects/Ownership.h"

#include <cstdint>
#include <string>
#include <vector>

// A message for the main thread: an 8-bit ID and named object attributes. This is the part of
// the messages layer that the file layer posts with; the messenger delivers it to the target's
// CmObject::handleMessage.
//
// Threads: made on one thread, handed over whole to the messenger.
class FMessage : public CmObject {
    DECLARE_CMOBJECT_CLASS(FMessage, CmObject, "FMessage")

    // How setObject holds the object.
    using Ownership = ::Ownership;

    FMessage()
        : FMessage("")
    { }
    explicit FMessage(const char* id);

    [[nodiscard]] const std::string& getID() const { return m_id; }
    [[nodiscard]] bool isMessageID(const char* id) const { return id && m_id == id; }
    // Sets or adds the named object: Adopt takes over the caller's reference, Share adds one, None
    // holds none (the caller keeps the object alive). A null object removes the entry.
    void setObject(const char* name, CmObject* object, Ownership ownership);
    // The named object, borrowed, or null.
    [[nodiscard]] CmObject* getObject(const char* name) const;

    // Same ID and attributes; owned objects are shared by the copy.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    struct Entry {
        std::string name;
        IPtr<CmObject> held;
        CmObject* borrowed = nullptr;
    };

    std::string m_id;
    std::vector<Entry> m_entries;
};
