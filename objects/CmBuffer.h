#pragma once

#include "core/memory/Buffer.h"
#include "objects/CmObject.h"

#include <cstdint>

class FStreamer;

// A Buffer that is also a reference-counted library object, for byte blocks that are shared, held
// in containers or attribute sets, or archived. Equal to another CmBuffer with the same bytes in
// use (allocated sizes may differ); order and hash are CmObject's.
//
// Binary record: uint32 allocated size, uint32 fill size, then as many bytes as the size: the
// bytes in use followed by zeros (what lies past the fill size is never written out). Reading
// gives a buffer of exactly the size read with the fill size limited to it; a size larger than
// the stream still holds is refused before anything is allocated, and on a stream that cannot
// tell, memory grows only as the bytes arrive.
//
// Threads: no lock of its own; one thread at a time.
class CmBuffer : public Buffer, public CmObject {
    DECLARE_CMOBJECT_CLASS(CmBuffer, CmObject, "CmBuffer")

    CmBuffer() = default;
    CmBuffer(std::uint32_t size, std::uint8_t fillByte)
        : Buffer(size, fillByte)
    { }
    explicit CmBuffer(std::uint32_t size)
        : Buffer(size)
    { }
    // A copy of the bytes, all in use.
    CmBuffer(const void* bytes, std::uint32_t size)
        : Buffer(bytes, size)
    { }
    // The other's whole allocated size, fill size and growth step.
    explicit CmBuffer(const Buffer& other)
        : Buffer(other)
    { }
    explicit CmBuffer(const CmBuffer& other)
        : Buffer(other)
    { }

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // False, the buffer unchanged, on a short or oversized record.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The binary record for a plain Buffer. bytesLeft: what the stream holds from the record's
    // start on, -1 when unknown. False, the buffer unchanged, when the record is short or larger than bytesLeft.
    [[nodiscard]] static bool writeBuffer(FStreamer& stream, const Buffer& buffer);
    [[nodiscard]] static bool readBuffer(FStreamer& stream, Buffer& buffer, std::int64_t bytesLeft);
};
