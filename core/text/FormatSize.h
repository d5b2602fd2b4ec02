#pragma once

class String;

// Replaces the text with the size as 16-bit text: up to 1024 bytes "%d %s" with the count
// truncated to an integer and the translated unit "Bytes"; above that the count divided by 1024
// until it is at most 1024 (four times at most), "%.2f %s" with "KB", "MB", "GB" or "TB"
// ("1.50 KB"). Numbers are written in the C locale; a count that is no number reads as 0.
// Returns the result.
String& formatSize(String& result, double byteCount);
