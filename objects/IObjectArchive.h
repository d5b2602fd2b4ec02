#pragma once

#include "core/base/IPtr.h"

#include <cstdint>

class CmObject;
class FStreamer;

// The binary object archive as library objects see it while they write or read themselves
// (CmObject::writeTo, CmObject::readFrom): the typed stream under it, and the writing and reading
// of further objects, each tagged with its class, so that a graph of objects comes back as it was.
// The archive classes implement it.
//
// Threads: one pass, on one thread.
class IObjectArchive {
public:
    // The stream's typed reading and writing, in the archive's byte order; borrowed from the
    // archive for the pass.
    [[nodiscard]] virtual FStreamer& getStreamer() = 0;
    // Writes the object (null allowed) with its class and its own data. A shared object that
    // this archive wrote before is written as a back-reference instead. False when the object
    // could not be written.
    [[nodiscard]] virtual bool writeObject(const CmObject* object, bool shared) = 0;
    // Reads one object written so: the object, with one reference for the caller, or empty for a
    // null object and for every failure (unreadable stream, unknown or refused class, a
    // back-reference that is out of range or, when a class name is expected, of another class).
    // The archive keeps a reference of its own to every object it handed out until it is
    // destroyed, so objects read may borrow the objects they read in turn.
    [[nodiscard]] virtual IPtr<CmObject> readObject(const char* expectedClassName, bool shared) = 0;
    // While reading: how many bytes the stream still holds, for bounding a length read from it
    // before anything is allocated; -1 when the stream cannot tell.
    [[nodiscard]] virtual std::int64_t getBytesLeft() { return -1; }
    // Whether objects read from this archive's data may be made of the named class (the reader's
    // allow-list); false here.
    [[nodiscard]] virtual bool mayCreate(const char* /*className*/) { return false; }
    // While an object reads itself: the version stored with its class, so that it can read data
    // written by an older form of itself; 0 for archives that store none.
    [[nodiscard]] virtual std::int32_t getVersion() const { return 0; }
    // Records an error code (the archive classes name theirs) in the archive's status.
    virtual void reportError(std::int32_t code) = 0;
    // Records a failure of the stream when it has failed; the status: 0 while the pass is sound,
    // else the code of the error that made it fail.
    virtual std::int32_t checkStream() = 0;

protected:
    ~IObjectArchive() = default;
};
