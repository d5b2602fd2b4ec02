#pragma once

#include "attributes/archives/FAttributeArchiveBase.h"
#include "core/base/IPtr.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CmObject;
class FAttributes;
class FXmlInstance;
class FXmlReference;
class FStream;
class FStreamer;
class IObjectArchive;

// Turns an attribute set into its binary body and back: an int32 entry count, then per entry the
// 8-bit name, the uint16 kind and the payload (int64, double, text in its width, or for objects a
// uint16 sub-type and its data: 6 a nested set's body, 5 a list of nested sets, 2/3/4 integer,
// double and UTF-16 text lists, 7 a byte block, 20 an object record (class name, ID, the body of
// what the object's storeAttributes wrote), 21 the ID of an object written before, 201 a list of
// such items). Numbers are in the stream's byte order. Object IDs count from 1 within one
// archive; 0 is a null object.
//
// Objects read become placeholders (FXmlInstance, FXmlReference) that make the object on first
// request, and only of the classes the reader allows; the references are tied to their instances
// once the whole body was read. The forms that embed the object archive's own records (1, 8) are
// read only inside an object archive (the owner); 101 and 108 make their objects while reading.
//
// Reading takes untrusted bytes: counts and sizes are bounded by what the stream has left, nested
// bodies by kMaxNesting, and a short read or a nested body or record that fails fails the whole
// body (reading on would read the rest out of step). Entries are added without look-up, so a
// name read twice gives two entries, except nested sets, which replace an entry of their name. A
// kind or sub-type this reader does not know is dropped and reads no data.
//
// The roots of the archive base are written and read alone, in this layout: int32 count of object
// roots, per root its name, its int64 ID and, when no record of that ID came before, the object
// record; then int32 count of attribute roots, per root its name and the body of the set that the
// root object's storeAttributes fills. Object roots read back as placeholders, attribute roots as
// sets.
//
// Threads: one call on one thread.
class FBinArchive : public FAttributeArchiveBase {
public:
    static constexpr std::int32_t kMaxNesting = 64;

    // Over a stream the caller positions and keeps; objects read may be made of the allowed
    // classes (by name) only.
    explicit FBinArchive(FStream& stream, std::vector<const char*> allowedClasses = {});
    // Inside an object archive, at its position, with the owner's allow-list.
    explicit FBinArchive(IObjectArchive& owner);
    ~FBinArchive() override;

    // One body; false when an entry cannot be written (the bytes written so far stay).
    [[nodiscard]] bool writeAttributes(FAttributes& set);
    // One body, added to what the set holds; false when the body is cut short or malformed (the
    // entries read so far stay).
    [[nodiscard]] bool readAttributes(FAttributes& set);
    // The root sections. Writing fails for a root that holds no object or an object that stores
    // nothing; reading adds to the root lists and fails like readAttributes.
    [[nodiscard]] bool writeRoots();
    [[nodiscard]] bool readRoots();

private:
    [[nodiscard]] bool writeBody(FAttributes& set, std::int32_t depth);
    [[nodiscard]] bool readBody(FAttributes& set, std::int32_t depth);
    [[nodiscard]] bool writeObject(CmObject& object, std::int32_t depth);
    // A list item or single object: 21 and an ID for null and for what was written before, else
    // 20 and the record.
    [[nodiscard]] bool writeItem(CmObject* object, std::int32_t depth);
    [[nodiscard]] bool writeRecord(CmObject& object, std::uint64_t id, std::int32_t depth);
    [[nodiscard]] bool readObject(FAttributes& set, const char* name, std::int32_t depth);
    // An object record as a placeholder; null when it cannot be read or its ID is 0 (the null
    // reference's).
    [[nodiscard]] IPtr<FXmlInstance> readRecord(std::int32_t depth);
    [[nodiscard]] IPtr<FXmlReference> readReference();
    // A reference to be tied once the read is done.
    [[nodiscard]] IPtr<FXmlReference> referTo(std::uint64_t id);
    // Enters an object not written before under the next ID (true), or gives its ID (false).
    [[nodiscard]] bool enterWritten(CmObject& object, std::uint64_t& id);
    // Class name and body, made into an object at once (101, 108); null when it cannot be made.
    [[nodiscard]] bool readMadeObject(IPtr<CmObject>& object, std::int32_t depth);
    void startWriting();
    void startReading();
    void tieReferences();
    [[nodiscard]] bool mayCreate(const char* className);
    // Whether count items of at least itemBytes each can still be in the stream.
    [[nodiscard]] bool fits(std::int64_t count, std::int64_t itemBytes);

    FStreamer& m_streamer;
    FStream* m_stream = nullptr;
    IObjectArchive* m_owner = nullptr;
    std::vector<const char*> m_allowed;
    // Writing: the objects written as records, held, with their IDs.
    std::unordered_map<const CmObject*, std::uint64_t> m_written;
    std::vector<IPtr<CmObject>> m_held;
    std::uint64_t m_nextId = 1;
    // Reading: the instances by ID, entered when their record is complete, and the references
    // still to be tied, each with how it will hold its instance.
    struct PendingReference {
        IPtr<FXmlReference> reference;
        bool holds;
    };
    std::unordered_map<std::uint64_t, IPtr<FXmlInstance>> m_instances;
    std::vector<PendingReference> m_pending;
};
