#pragma once

#include "files/paths/FileTypeRecord.h"
#include "objects/IPath2.h"

#include "core/base/FUnknown.h"
#include "core/streaming/IBStream.h"

#include <cstdint>

// The native file system as components and the host use it, with interface pointers instead of
// the framework's objects. Every path argument is a path object behind an interface pointer (a
// native path where the operation needs one); a stream is a stream object.
//
// Results: kResultOk done (or true), kResultFalse failed (or false), kInvalidArgument a missing
// pointer or an object of the wrong class. Out-values carry one reference for the caller.
class IFileSystem : public FUnknown {
public:
    static constexpr FUID iid { 0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8 };

    // Creates (truncating) or opens the file; the mode's direct bit is ignored.
    virtual ResultCode createStream(FUnknown* path, std::uint32_t mode, IBStream** stream) = 0;
    virtual ResultCode openStream(FUnknown* path, std::uint32_t mode, IBStream** stream) = 0;
    // Gives a stream from createStream or openStream back (the caller's reference with it).
    virtual ResultCode closeStream(FUnknown* stream) = 0;
    // A folder with everything in it, or a file.
    virtual ResultCode remove(FUnknown* path) = 0;
    // kResultOk when the item exists; *exists (when given) says the same.
    virtual ResultCode exists(FUnknown* path, bool* exists) = 0;
    virtual ResultCode rename(FUnknown* path, const char16_t* newName) = 0;
    // Both must be native paths.
    virtual ResultCode move(FUnknown* source, FUnknown* destination, bool updateSource) = 0;
    // Cleans the zero-terminated name in place (trimmed, "/", "*", "?" become "_"); it never grows.
    virtual ResultCode makeValidName(char16_t* name) = 0;
    // A native path (kind file) from a POSIX text, or from a "file://" URL: its path, percent-
    // unescaped (kept as written when its escapes give no text). Any other text, another URL too,
    // is taken as written.
    virtual ResultCode createPath(const char16_t* text, IPath2** path) = 0;
    // Asks the host's path browser for one file; kResultFalse when nothing was chosen.
    virtual ResultCode selectFile(bool save, const char16_t* title, const FileTypeRecord* type, IPath2** path) = 0;

protected:
    ~IFileSystem() = default;
};
