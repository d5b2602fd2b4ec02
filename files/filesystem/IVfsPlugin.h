#pragma once

#include "objects/IPluginBase.h"

class IBStream;
class IVfsArchive;
struct FileTypeRecord;

// What a component of the category "VirtualFileSystem" offers: the type of archive file it reads,
// what it can do with one, and opening one over a stream. It is initialized (IPluginBase) before
// use and terminated when its archive is unmounted.
class IVfsPlugin : public IPluginBase {
public:
    static constexpr FUID iid { 0x296329B0, 0xCE4E4634, 0xB7CF71B3, 0x8C1E9FCF };
    // Capability names for canDo.
    static constexpr const char* kCanRead = "CanRead";
    static constexpr const char* kCanWrite = "CanWrite";
    static constexpr const char* kCanIterate = "CanIterate";

    // The type of archive file the component reads; kResultOk when filled.
    [[nodiscard]] virtual ResultCode getFileType(FileTypeRecord* record) = 0;
    // kResultOk when the capability is there.
    [[nodiscard]] virtual ResultCode canDo(const char* capability) = 0;
    // The archive over the stream (borrowed; the archive takes what it keeps), with one reference
    // for the caller; null when the stream holds no archive the component reads.
    [[nodiscard]] virtual IVfsArchive* openArchive(IBStream* stream) = 0;

protected:
    ~IVfsPlugin() = default;
};
