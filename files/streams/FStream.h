#pragma once

#include "files/paths/FFileType.h"

#include "core/streaming/FStreamer.h"
#include "core/streaming/IBStream.h"
#include "objects/CmObject.h"

#include <cstdint>

class Buffer;

// The base of every byte stream. One object is at once a CmObject (reference counted, class-name
// tests, created by class name, held in containers and archives), an FStreamer (typed reading and
// writing over the four raw operations each stream class supplies: readRaw, writeRaw, seek, tell)
// and the IBStream that components and the host are handed. It adds what every stream shares:
// chunked copying and comparison, reading a text line, writing UTF-16 text.
//
// A new stream has count 1, owned by its creator, and little-endian byte order. Not locked: one
// thread at a time per stream.
//
// The class record "FStream" is abstract (no create function); stream classes without a record
// of their own answer it from getMetaClass.
class FStream : public CmObject, public FStreamer, public virtual IBStream {
    DECLARE_CMOBJECT_CLASS(FStream, CmObject, "FStream")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // The copying and comparing operations move the bytes in chunks of this size.
    static constexpr std::int32_t kChunkBytes = 1024;

    // IBStream, then CmObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Empty here: a stream is not copyable unless its class says how (an open file or a
    // connection has no second owner). Classes that can be copied override it and hand back a
    // stream of the same class with the same file type and byte order.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // Both the raw and the IBStream forms of seek and tell are callable on a stream.
    using FStreamer::seek;
    using FStreamer::tell;

    // What the bytes are; empty on construction.
    [[nodiscard]] const FFileType& getFileType() const { return m_fileType; }
    void setFileType(const FFileType& type) { m_fileType.assign(type); }

    // To position 0.
    virtual void rewind() = 0;
    // Hands buffered bytes on to where they go; nothing here.
    virtual void flush() { }
    // False once the stream has failed for good; always true here.
    [[nodiscard]] virtual bool isOk() const { return true; }
    // copyStream from the source into this stream.
    [[nodiscard]] virtual bool copyFrom(FStream& source, std::uint32_t count);
    // copyWhole of this stream into the destination.
    [[nodiscard]] virtual bool copyTo(FStream& destination);
    // The object a stream reports its progress to (file streams keep it); ignored here. Borrowed.
    virtual void setMonitor(FObject* /*monitor*/) { }

    // --- IBStream, through the raw operations. A null buffer with a positive count, or a
    // negative count, gives kInvalidArgument.
    // kResultOk and the count when at least one byte was read; kResultFalse and *countRead
    // untouched otherwise.
    [[nodiscard]] ResultCode read(void* buffer, std::int32_t count, std::int32_t* countRead) override;
    // kResultOk and the count when every byte was written; kResultFalse otherwise, with
    // *countWritten untouched when fewer bytes than asked were written.
    [[nodiscard]] ResultCode write(const void* buffer, std::int32_t count, std::int32_t* countWritten) override;
    // A mode other than the three SeekMode values counts from the start. The new position goes to
    // *newPosition even when it is negative; a negative position answers kResultFalse.
    [[nodiscard]] ResultCode seek(std::int64_t position, std::int32_t mode, std::int64_t* newPosition) override;
    // kInvalidArgument for a null out-value.
    [[nodiscard]] ResultCode tell(std::int64_t* position) override;

    // Reads one line of text: its bytes up to a CR or LF go to the buffer as its fill size, with a
    // zero byte stored behind them (not counted). The whole run of CR and LF bytes after it is
    // passed over, so blank lines between text lines never come out; the stream is left just
    // after that run (one byte is read past it and stepped back, so the stream must seek). With
    // trim, blanks and tabs at either end are dropped. An empty line (or one of blanks only, with
    // trim) gives an empty buffer and true. False, buffer unchanged, when no byte can be read;
    // false also when the buffer cannot hold the line.
    [[nodiscard]] bool readLine(Buffer& line, bool trim);
    // Writes the UTF-16 units of the zero-terminated text as they lie in memory (native order,
    // whatever the byte order setting), with a zero unit when asked. What writeRaw answered; 0 for
    // a null text or one longer than a write can take.
    std::int32_t writeString16(const char16_t* text, bool withTerminator);

    // Copies count bytes from the source's position on into the destination. False when the
    // source ends first or the destination takes fewer bytes than it is given.
    [[nodiscard]] static bool copyStream(FStreamer& source, FStreamer& destination, std::uint32_t count);
    // Rewinds the source when it is not at 0 and copies everything from there to its end. False
    // when the destination takes fewer bytes than it is given.
    [[nodiscard]] static bool copyWhole(FStream& destination, FStream& source);
    // Rewinds each stream that is not at 0 and answers whether both hold the same bytes.
    [[nodiscard]] static bool compareContent(FStream& first, FStream& second);

protected:
    FStream() = default;
    // For the copies subclasses make: the other's byte order and file type; the content is the
    // subclass's.
    FStream(const FStream& other);

private:
    FFileType m_fileType;
};
