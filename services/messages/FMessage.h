#pragma once

#include "attributes/AttributeList.h"
#include "objects/CmObject.h"
#include "objects/IMessage2.h"
#include "objects/Ownership.h"

#include <cstdint>
#include <string>

// The message object: an 8-bit ID and named, typed values (one entry per name, kept sorted by
// name; setting a name that exists replaces its value and kind in place). Work handed to the main
// thread, change notices and network messages all travel as FMessages. Components and lower
// layers see it as IMessage2; creating the IMessage or IMessage2 class ID through the class
// registry makes an empty one.
//
// Values: int64, double, 8-bit and UTF-16 text (copied), CmObjects (borrowed, adopted or shared),
// interfaces (shared) and raw pointers (neither owned nor archived). Getters answer borrowed
// values, valid while the message holds the entry.
//
// Binary form: the ID as a string record, then the attribute list's binary form (entries marked
// not archived and raw pointers left out).
//
// Threads: no lock; filled by one thread, then read by the thread it is posted to.
class FMessage : public CmObject, public IMessage2 {
    DECLARE_CMOBJECT_CLASS(FMessage, CmObject, "FMessage")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    FMessage() = default;
    explicit FMessage(const char* id);
    // The ID and a copy of every entry not marked kNotCopied (adopted objects cloned, shared ones
    // shared, text copied).
    explicit FMessage(const FMessage& other);

    // IMessage and IMessage2 with the IMessage2 view, then CmObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] bool isMessageID(const char* id) const override;
    [[nodiscard]] const char* getMessageID() const override { return m_id.c_str(); }
    ResultCode setMessageID(const char* id) override;
    ResultCode setInt(const char* name, std::int64_t value) override;
    ResultCode getInt(const char* name, std::int64_t& value) const override;
    ResultCode setFloat(const char* name, double value) override;
    ResultCode getFloat(const char* name, double& value) const override;
    ResultCode setString(const char* name, const char* text) override;
    [[nodiscard]] const char* getString(const char* name) override;
    ResultCode setUnknown(const char* name, FUnknown* unknown) override;
    [[nodiscard]] FUnknown* getUnknown(const char* name) const override;
    ResultCode setWideString(const char* name, const char16_t* text) override;
    [[nodiscard]] const char16_t* getWideString(const char* name) override;
    ResultCode setText(const char* name, const char16_t* text) override;
    [[nodiscard]] const char16_t* getText(const char* name) override;

    // The value itself; 0 when the name is absent (text is parsed).
    [[nodiscard]] std::int64_t getInt(const char* name) const;
    [[nodiscard]] double getFloat(const char* name) const;
    // Sets the object value as the ownership says; a null object removes the entry. True.
    bool setObject(const char* name, CmObject* object, Ownership ownership);
    // The object held, or the CmObject behind an interface value; null otherwise.
    [[nodiscard]] CmObject* getObject(const char* name) const;
    // A raw pointer: never owned, copied as it is, never archived.
    void setPointer(const char* name, void* pointer);
    [[nodiscard]] void* getPointer(const char* name) const;
    [[nodiscard]] bool hasAttribute(const char* name) const;
    // Releases the entry's value as its ownership says; false when there is none.
    bool removeAttribute(const char* name);

    // False when the archive is not a stream archive or a part fails.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    [[nodiscard]] FStringIDAttribute* entryOf(const char* name) const
    {
        return name ? m_attributes.find(name) : nullptr;
    }

    std::string m_id;
    AttributeList m_attributes { AttributeList::Order::Sorted };
};
