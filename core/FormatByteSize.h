#pragma once

class String;

// Replaces the text with the size: up to 1024 bytes "%d Bytes" (the count truncated to an
// integer), above that the count divided by 1024 until it is at most 1024 (four times at most)
// with two decimals and "KB", "MB", "GB" or "TB" ("1.50 KB"). Numbers are written the same in
// every locale; a count that is no number reads as 0. Returns the result.
String& formatByteSize(String& result, double byteCount);
