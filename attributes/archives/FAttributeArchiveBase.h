#pragma once

#include "attributes/AttributeList.h"
#include "core/base/IPtr.h"

#include <cstdint>

class CmObject;

// Told when an attribute archive, or a placeholder it left, cannot make an object of a named
// class (code kClassNotCreatable, -98, with the class name).
class IAttributeArchiveErrorReporter {
public:
    virtual void report(std::int32_t code, const char* className) = 0;

protected:
    ~IAttributeArchiveErrorReporter() = default;
};

// What the attribute archives share: two lists of named roots, in the order given, that an
// archive writes or reads in front of nothing else (object roots: objects written once and then
// referred to, read back as placeholders; attribute roots: objects of which only the attribute
// state is archived, read back as sets), and the process-wide error reporter hook (none by
// default).
//
// Roots hold a reference to their objects.
class FAttributeArchiveBase {
public:
    FAttributeArchiveBase();
    virtual ~FAttributeArchiveBase();
    FAttributeArchiveBase(const FAttributeArchiveBase&) = delete;
    FAttributeArchiveBase& operator=(const FAttributeArchiveBase&) = delete;

    // False for a null name or object.
    bool setObjectRoot(const char* name, CmObject* object);
    bool setAttributesRoot(const char* name, CmObject* object);
    // The object the root of the name stands for (a placeholder read is asked for its object),
    // when it is of the class (or derives from it; any class for null); empty otherwise.
    [[nodiscard]] IPtr<CmObject> getObjectRoot(const char* name, const char* className);
    // The object's restoreAttributes from the attribute root of the name; false when that root
    // holds no set.
    [[nodiscard]] bool restoreAttributesRoot(const char* name, CmObject& object);

    // Installs the reporter (borrowed, null for none) and answers the one it replaces.
    static IAttributeArchiveErrorReporter* installErrorReporter(IAttributeArchiveErrorReporter* reporter);
    // Puts back a reporter saved from installErrorReporter.
    static void restoreErrorReporter(IAttributeArchiveErrorReporter* saved);
    // Tells the installed reporter, if any.
    static void reportError(std::int32_t code, const char* className);

protected:
    [[nodiscard]] AttributeList& objectRoots() { return m_objectRoots; }
    [[nodiscard]] AttributeList& attributeRoots() { return m_attributeRoots; }

private:
    AttributeList m_objectRoots { AttributeList::Order::Insertion };
    AttributeList m_attributeRoots { AttributeList::Order::Insertion };
};
