#pragma once

class CmDate;
class CmTime;
class String;

// The date text of HTTP headers (RFC 7231 IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT") as 8-bit
// text in the string. The date and the time of day (the time's stored seconds modulo one day,
// without daylight-saving shift) are taken as UTC. False, the string unchanged, for no date.
[[nodiscard]] bool formatHttpDate(const CmDate& date, const CmTime& time, String& text);
