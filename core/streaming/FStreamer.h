#pragma once

#include <cstdint>
#include <memory>

// Typed binary reading and writing over four raw operations that a subclass supplies (read,
// write, seek, tell). Multi-byte values are stored in the streamer's byte order whatever the
// host's order; single bytes and raw byte runs are never reordered.
//
// Values: a write answers true when every byte of the value was written; a read answers true
// when every byte was read, and on a short read answers false and stores 0 (the two 8-bit reads
// leave the value as it was). A short write leaves a partial value in the stream. Array forms
// stop at the first failure (a failed read stores 0 in that element); count 0 succeeds.
//
// Lengths read from the stream are bounded before anything is allocated (kMaxStringBytes).
//
// Not locked: one thread at a time, like the stream under it.
class FStreamer {
public:
    static constexpr std::int16_t kLittleEndian = 0;
    // Any value other than kLittleEndian means big-endian.
    static constexpr std::int16_t kBigEndian = 1;
    // The longest 8-bit text a read accepts, terminator included.
    static constexpr std::int32_t kMaxStringBytes = 50000;

    explicit FStreamer(std::int16_t byteOrder = kLittleEndian)
        : m_byteOrder(byteOrder)
    { }
    virtual ~FStreamer() = default;

    [[nodiscard]] std::int16_t getByteOrder() const { return m_byteOrder; }
    void setByteOrder(std::int16_t byteOrder) { m_byteOrder = byteOrder; }

    // --- The raw operations. Counts are bytes; mode is a SeekMode.
    // The number of bytes read, 0 at the end.
    virtual std::int64_t readRaw(void* buffer, std::int32_t count) = 0;
    virtual std::int64_t writeRaw(const void* buffer, std::int32_t count) = 0;
    // The new position.
    virtual std::int64_t seek(std::int64_t position, std::int32_t mode) = 0;
    virtual std::int64_t tell() = 0;

    // --- Typed values.
    [[nodiscard]] bool writeChar8(char value);
    [[nodiscard]] bool readChar8(char& value);
    [[nodiscard]] bool writeUChar8(std::uint8_t value);
    [[nodiscard]] bool readUChar8(std::uint8_t& value);
    [[nodiscard]] bool writeChar16(char16_t value);
    [[nodiscard]] bool readChar16(char16_t& value);
    [[nodiscard]] bool writeInt16(std::int16_t value);
    [[nodiscard]] bool readInt16(std::int16_t& value);
    [[nodiscard]] bool writeUInt16(std::uint16_t value);
    [[nodiscard]] bool readUInt16(std::uint16_t& value);
    [[nodiscard]] bool writeInt32(std::int32_t value);
    [[nodiscard]] bool readInt32(std::int32_t& value);
    [[nodiscard]] bool writeUInt32(std::uint32_t value);
    [[nodiscard]] bool readUInt32(std::uint32_t& value);
    [[nodiscard]] bool writeInt64(std::int64_t value);
    [[nodiscard]] bool readInt64(std::int64_t& value);
    [[nodiscard]] bool writeUInt64(std::uint64_t value);
    [[nodiscard]] bool readUInt64(std::uint64_t& value);
    // IEEE 754 single and double precision.
    [[nodiscard]] bool writeFloat(float value);
    [[nodiscard]] bool readFloat(float& value);
    [[nodiscard]] bool writeDouble(double value);
    [[nodiscard]] bool readDouble(double& value);
    // A 16-bit 0 or 1; any value other than 0 reads as true.
    [[nodiscard]] bool writeBool(bool value);
    [[nodiscard]] bool readBool(bool& value);

    [[nodiscard]] bool writeInt16Array(const std::int16_t* values, std::int32_t count);
    [[nodiscard]] bool readInt16Array(std::int16_t* values, std::int32_t count);
    [[nodiscard]] bool writeUInt16Array(const std::uint16_t* values, std::int32_t count);
    [[nodiscard]] bool readUInt16Array(std::uint16_t* values, std::int32_t count);
    [[nodiscard]] bool writeInt32Array(const std::int32_t* values, std::int32_t count);
    [[nodiscard]] bool readInt32Array(std::int32_t* values, std::int32_t count);
    [[nodiscard]] bool writeUInt32Array(const std::uint32_t* values, std::int32_t count);
    [[nodiscard]] bool readUInt32Array(std::uint32_t* values, std::int32_t count);
    [[nodiscard]] bool writeInt64Array(const std::int64_t* values, std::int32_t count);
    [[nodiscard]] bool readInt64Array(std::int64_t* values, std::int32_t count);
    [[nodiscard]] bool writeUInt64Array(const std::uint64_t* values, std::int32_t count);
    [[nodiscard]] bool readUInt64Array(std::uint64_t* values, std::int32_t count);
    [[nodiscard]] bool writeFloatArray(const float* values, std::int32_t count);
    [[nodiscard]] bool readFloatArray(float* values, std::int32_t count);
    [[nodiscard]] bool writeDoubleArray(const double* values, std::int32_t count);
    [[nodiscard]] bool readDoubleArray(double* values, std::int32_t count);

    // --- 8-bit text.
    // The bytes of the zero-terminated text, and its zero when asked; the number of bytes
    // written (0 for a null text).
    std::int64_t writeString8(const char* text, bool withTerminator);
    // Reads one byte at a time into the buffer and stops after a zero byte or a line feed, at the
    // end of the stream, or when only the terminator's room is left (the rest of a longer line
    // stays in the stream). A CR LF ending is cut off; a lone LF stays. The text is terminated;
    // the result is its length.
    std::int32_t readLine8(char* buffer, std::int32_t size);
    // ASCII text as it is; other text as the bytes EF BB BF and its UTF-8 form. A zero byte ends
    // it in both cases. False when the text cannot be converted or a byte was not written.
    [[nodiscard]] bool writeStringUtf8(const char16_t* text);
    // Reads a text written so, up to and including its zero byte (or the end of the stream):
    // after EF BB BF as UTF-8, otherwise in the system code page. As much of it as fits the
    // buffer is stored, terminated; the result is its length in units. A text longer than
    // kMaxStringBytes is passed over and reads as empty.
    std::int32_t readStringUtf8(char16_t* buffer, std::int32_t capacity);
    // Stores a text as readStringUtf8 does once it has its bytes: size bytes of which the last is
    // its zero byte. For readers that have the bytes in memory already.
    static std::int32_t storeStringUtf8(const char* text, std::size_t size, char16_t* buffer, std::int32_t capacity);
    // The int32 count n of the bytes that follow (length + 1, the zero included; 0 for a null
    // text), then the n bytes.
    [[nodiscard]] bool writeSizedString8(const char* text);
    // Reads a text written so; null for n below 1 or above kMaxStringBytes, or a short read. The
    // text is always zero-terminated within its n bytes.
    [[nodiscard]] std::unique_ptr<char[]> readSizedString8();
    // The bytes writeSizedString8 writes for the text.
    [[nodiscard]] static std::int32_t sizedString8Size(const char* text);

    // --- Skipping. A count of 0 or less does nothing and succeeds.
    // Reads and drops count bytes; false at the first failed read.
    [[nodiscard]] bool discard(std::int64_t count);
    // Writes count zero bytes; false at the first failed write.
    [[nodiscard]] bool pad(std::int64_t count);

private:
    std::int16_t m_byteOrder;
};
