#pragma once

#include <cstdint>

class FStreamer;
class IObjectArchive;
class String;

// The string record, the binary form of texts in every object archive and attribute archive:
//
//   int32 n   the number of bytes that follow; 0 for an empty or null text
//   n bytes   8-bit text: its characters byte for byte (no code-page conversion) and a zero;
//             16-bit text: its UTF-8 form, a zero, then the bytes EF BB BF
//
// Integers are in the streamer's byte order. Records longer than kMaxRecordBytes are refused on
// reading and passed over whole, so that the next field of the stream stays readable.
//
// Writers answer true when the whole record was written; a failed write may leave part of it.

inline constexpr std::int32_t kMaxRecordBytes = 50000;

// 8-bit text; length -1: up to the terminator. The record holds length characters and a zero.
[[nodiscard]] bool writeText(FStreamer& stream, const char* text, std::int32_t length = -1);
// 16-bit text; length -1: up to the terminator. False, nothing written, when the text has no UTF-8
// form.
[[nodiscard]] bool writeWideText(FStreamer& stream, const char16_t* text, std::int32_t length = -1);
// The string in its width.
[[nodiscard]] bool writeString(FStreamer& stream, const String& string);
[[nodiscard]] bool writeString(IObjectArchive& archive, const String& string);

// Reads one record into the string: 8-bit text as it was written, a record marked UTF-8 (EF BB BF
// at its end, or at its start) as 16-bit text. The text ends at its first zero byte (a trailing zero
// is not part of it); a record without one is read whole. Failures:
// - the length cannot be read, or is above kMaxRecordBytes: the record is passed over, the string
//   is unchanged;
// - the bytes cannot be read or stored: the string is left empty;
// - the bytes marked UTF-8 are not UTF-8: the string holds them as 8-bit text.
// A length below 1 reads as the empty text.
[[nodiscard]] bool readString(String& string, FStreamer& stream);
[[nodiscard]] bool readString(String& string, IObjectArchive& archive);
