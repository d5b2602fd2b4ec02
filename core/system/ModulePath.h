#pragma once

class String;

// The file-system path of the module's own executable: the file that holds this code (the
// plug-in when the core is linked into one), as 16-bit text read from the file name's UTF-8
// (bytes that are no UTF-8 are read in the system code page). False, result unchanged, when the
// system cannot tell.
[[nodiscard]] bool getModulePath(String& result);
