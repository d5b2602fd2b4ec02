#pragma once

#include "core/base/MetaClass.h"
#include "files/archives/FArchive.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The binary object archive: writes a graph of library objects to a stream and reads it back.
// Each object slot begins with an int32 tag in the stream's byte order:
//
//   0              a null object;
//   n > 0          the object with reference number n, written before;
//   -1             a class not seen before: its name (int32 length with the zero, the bytes and
//                  the zero), its int16 version, then the object's own data (writeTo);
//   0x80000000 | n the class with reference number n, then the object's own data.
//
// Reference numbers count from 1 in order of first appearance, classes and shared objects alike:
// a new class takes a number when its name is written, a shared object the next one after its
// class tag. A shared object written again becomes a back-reference, so it reads back as one
// object.
//
// Reading takes untrusted bytes. It creates only the classes on the allow-list its caller gives
// (by name; an alias of an allowed class is allowed), never by class ID. A new object must be of
// the expected class like a back-reference. Back-references are range-checked and may not point
// at an object whose own data is still being read (so nothing read can hold itself). Class names
// are at most kMaxClassNameBytes long, objects nest at most kMaxDepth deep, and a short read is a
// failure. The archive keeps a reference to every object it handed out until it is destroyed.
//
// Failures: see FArchive; an object whose readFrom fails gives kStreamFailure and null.
// Threads: one pass on one thread.
class FSimpleArchive : public FArchive {
public:
    static constexpr std::int32_t kMaxDepth = 64;
    static constexpr std::int32_t kMaxClassNameBytes = 256;
    static constexpr std::int32_t kNewClassTag = -1;

    // For writing; or for reading, with the names of the classes it may create.
    FSimpleArchive(FStream& stream, Mode mode, const std::vector<const char*>& allowedClasses = {},
        IArchiveErrorHandler* errorHandler = nullptr);

    // False when the object or its class could not be written (the stream refused, the archive
    // reads, objects nest too deep, the object's writeTo failed).
    [[nodiscard]] bool writeObject(const CmObject* object, bool shared) override;
    [[nodiscard]] IPtr<CmObject> readObject(const char* expectedClassName, bool shared) override;
    // From the stream's size when it can tell it.
    [[nodiscard]] std::int64_t getBytesLeft() override;
    [[nodiscard]] FStreamer& getStreamer() override;
    using FArchive::readObject;
    using FArchive::writeObject;

    // Writes the class tag, and the class's name and version the first time.
    [[nodiscard]] bool writeClass(const MetaClass& record) override;
    // Reads a class tag: the class record for a new or known allowed class, null otherwise (the
    // tag tells what it was). Version: what was stored with the class. A short read sets
    // kStreamFailure.
    [[nodiscard]] const MetaClass* readClass(std::int32_t& tag, std::int16_t& version) override;
    // The reference number of an object or class record written so far; 0 when none.
    [[nodiscard]] std::int32_t indexOf(const void* objectOrClass) const;

private:
    struct Loaded {
        std::int16_t version = 0;
        const MetaClass* record = nullptr;
        IPtr<CmObject> object;
        bool reading = false;
    };

    // readClass that also tells whether the stream ended.
    [[nodiscard]] const MetaClass* readClass(std::int32_t& tag, std::int16_t& version, bool& streamFailed);
    void enter(const void* objectOrClass);
    [[nodiscard]] bool isAllowed(const MetaClass* record) const;
    [[nodiscard]] IPtr<CmObject> create(const MetaClass& record) const;
    [[nodiscard]] IPtr<CmObject> readNew(
        const MetaClass& record, std::int16_t version, const char* expectedClassName, bool shared);
    [[nodiscard]] IPtr<CmObject> readReference(std::int32_t tag, const char* expectedClassName);
    [[nodiscard]] bool failWriting();

    std::int32_t m_nextIndex = 1;
    std::int32_t m_depth = 0;
    // Reading: entry 0 is empty, entry n holds what reference number n names.
    std::vector<Loaded> m_loaded;
    // Writing: the numbers given; the shared objects written are held, so that no other object
    // can take an address while it is in the table.
    std::unordered_map<const void*, std::int32_t> m_written;
    std::vector<IPtr<CmObject>> m_writtenObjects;
    std::vector<MetaClass::CreateFunction> m_allowed;
};
