/*
 * Opens an archive file through a "VirtualFileSystem" component. openWithPlugin walks the
 * registered components, pluginForType accepts the one whose file type matches, and openWith
 * initializes it, opens the file through the native file system and wraps the resulting archive in
 * an adapter.
 */
#include "files/archives/FArchiveManager.h"

#include "files/filesystem/FFileSystemAdapter.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/IVfsArchive.h"
#include "files/filesystem/IVfsPlugin.h"
#include "files/paths/FPath.h"
#include "files/paths/FileTypeRecord.h"
#include "files/streams/FStream.h"

#include "objects/IComponentSource.h"

namespace {

// The component's plug-in view when it reads archives of the type.
IPtr<IVfsPlugin> pluginForType(FUnknown* component, const FFileType& type)
{
    IPtr<IVfsPlugin> plugin = queryAs<IVfsPlugin>(component);
    FileTypeRecord record;
    if (!plugin || plugin->getFileType(&record) != kResultOk)
        return {};
    FFileType offered;
    offered.fromRecord(record);
    return offered.matches(type) ? plugin : nullptr;
}

// The archive file, for reading and writing when the component writes and the file allows it.
IPtr<FStream> openArchiveFile(FPath& path, bool& writable)
{
    FNFileSystem& native = nativeFileSystem();
    // writable goes in as a wish and comes out as the fact: when read-write fails, the file is
    // opened for reading and the flag is cleared, so the adapter is told the mode really in use.
    FStream* stream = writable ? native.openStream(&path, FFileSystem::kModeReadWrite, nullptr) : nullptr;
    if (!stream) {
        writable = false;
        stream = native.openStream(&path, FFileSystem::kModeRead, nullptr);
    }
    return adopt(stream);
}

IPtr<FFileSystemAdapter> openWith(FUnknown& component, IVfsPlugin& plugin, FPath& path, FUnknown* context)
{
    // The plug-in is initialized before it is asked what it can do or is handed a stream.
    if (plugin.initialize(context) != kResultOk)
        return {};
    bool writable = plugin.canDo(IVfsPlugin::kCanWrite) == kResultOk;
    IPtr<FStream> stream = openArchiveFile(path, writable);
    IVfsArchive* archive = stream ? plugin.openArchive(stream.get()) : nullptr;
    if (!archive)
        return {};
    auto adapter = makeObject<FFileSystemAdapter>(*archive, component, *stream, writable);
    // Gives up the reference from openArchive, but only after the adapter has been built on the
    // archive.
    archive->release();
    return adapter;
}

} // namespace

IPtr<FFileSystemAdapter> FArchiveManager::openWithPlugin(FPath* path)
{
    IComponentSource* registry = componentSource();
    if (!path || !registry || !path->getFileType().isSet())
        return {};
    const FFileType type(path->getFileType());
    const std::int32_t count = registry->countComponents(kComponentCategory);
    for (std::int32_t index = 0; index < count; ++index) {
        FUID classId;
        IPtr<FUnknown> component = registry->getClassId(kComponentCategory, index, classId)
            ? registry->createUnknownByClassID(classId, true)
            : nullptr;
        // The first component of the type decides: if it fails to open the file, null is returned
        // and later ones are not tried.
        if (IPtr<IVfsPlugin> plugin = pluginForType(component.get(), type))
            return openWith(*component, *plugin, *path, registry->getPluginContext());
    }
    return {};
}
