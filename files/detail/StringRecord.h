#pragma once

class FStreamer;
class String;

// The string record that persistent library objects write their texts in: an int32 byte count n
// (0 for an empty text), then n bytes. 8-bit text: its bytes and a zero. 16-bit text: its UTF-8
// form, a zero and the marker bytes EF BB BF.
namespace StringRecord {

// False when a byte was not written or the text has no UTF-8 form (then nothing is written).
[[nodiscard]] bool write(FStreamer& streamer, const String& text);
// Reads one record into the text. A count above the streamer's 50000-byte limit is stepped over
// and fails, so the next field can still be read; a short read fails. The text is unchanged on
// a failed count, empty on a short read. UTF-8 records come back as 16-bit text, others as 8-bit.
[[nodiscard]] bool read(FStreamer& streamer, String& text);

} // namespace StringRecord
