#pragma once

#include "core/base/FUID.h"

#include <cstdint>

class FUnknown;

// The registration record of a creatable class: its name, the name its objects are stored under,
// its class ID, how to create it and its base class's record. Records are built as static objects
// while the module loads; each enters itself in the ClassFactory when it has a create function or
// a parent, and leaves it again when it is destroyed. Records are not copyable.
//
// Names are static 8-bit texts and must outlive the record.
class MetaClass {
public:
    // Makes a new object and hands its one reference to the caller.
    using CreateFunction = FUnknown* (*)();

    // name: may be null for a record that registers a class ID only. classId: 16 raw bytes, or null
    // for none (the all-zero ID). create: null for an abstract class. parent: the base class's
    // record, or null. version: written with the class name by the object archive.
    MetaClass(const char* name, CreateFunction create, const std::uint8_t* classId = nullptr,
        const MetaClass* parent = nullptr, std::int16_t version = 0);
    // The alias form: a record named aliasName that creates what the aliased record creates, and
    // from now on the name the aliased class's objects are stored under. No class ID, no parent.
    MetaClass(MetaClass& aliased, const char* aliasName);
    ~MetaClass();
    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;

    [[nodiscard]] const char* getName() const { return m_name; }
    [[nodiscard]] const char* getPersistentName() const { return m_persistentName; }
    [[nodiscard]] const FUID& getClassId() const { return m_classId; }
    [[nodiscard]] CreateFunction getCreateFunction() const { return m_create; }
    [[nodiscard]] const MetaClass* getParent() const { return m_parent; }
    [[nodiscard]] std::int16_t getVersion() const { return m_version; }

    // True when this record or one of its parents has exactly this name; false for null.
    [[nodiscard]] bool isDerivedFrom(const char* name) const;

private:
    void enter();

    const char* m_name;
    const char* m_persistentName;
    FUID m_classId;
    CreateFunction m_create;
    const MetaClass* m_parent;
    std::int16_t m_version;
    bool m_registered = false;
};
