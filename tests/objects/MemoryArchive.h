#pragma once

#include "core/streaming/IBStreamer.h"
#include "objects/IObjectArchive.h"
#include "tests/core/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// An object archive for tests of what objects write around their elements: it keeps the element
// objects themselves instead of their data. Each object slot in the stream is one int32: 0 for
// null, otherwise the object's number in the archive's table (from 1; a shared object written
// again repeats its first number, an unshared one gets a new number each time). The table holds a
// reference to each object, as real archives do; reading hands the numbered object back with a
// reference for the caller, and refuses numbers outside the table or of an unexpected class.
class MemoryArchive final : public IObjectArchive {
public:
    MemoryArchive() = default;
    // For reading hand-made bytes whose numbers refer to these objects (1 is the first).
    MemoryArchive(std::vector<std::uint8_t> bytes, std::vector<IPtr<CmObject>> objects);

    FStreamer& getStreamer() override { return m_streamer; }
    [[nodiscard]] bool writeObject(const CmObject* object, bool shared) override;
    [[nodiscard]] IPtr<CmObject> readObject(const char* expectedClassName, bool shared) override;
    // The last code reported; kept until the test reads it.
    void reportError(std::int32_t code) override { m_status = code; }
    std::int32_t checkStream() override { return m_status; }

    // Goes back to the start to read what was written.
    void rewind();
    [[nodiscard]] MemoryByteStream& stream() { return m_stream; }
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return m_stream.bytes(); }
    [[nodiscard]] const std::vector<IPtr<CmObject>>& objects() const { return m_objects; }

private:
    MemoryByteStream m_stream;
    IBStreamer m_streamer { &m_stream };
    std::vector<IPtr<CmObject>> m_objects;
    std::int32_t m_status = 0;
};

// Little-endian bytes of a container record's head, for building expected and hand-made records.
void appendInt16(std::vector<std::uint8_t>& bytes, std::int16_t value);
void appendInt32(std::vector<std::uint8_t>& bytes, std::int32_t value);

} // namespace TestSupport
