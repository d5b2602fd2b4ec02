#pragma once

#include "files/filesystem/FRemovableFileSystem.h"
#include "files/filesystem/IStreamProxy.h"

// A stream a file-system component opened, tied to the file system it came from: while it lives
// it holds that file system and counts as one of its open streams, so the mount cannot go idle
// and the archive stays alive under it.
class FPluginStreamProxy : public IStreamProxy {
    DECLARE_FOBJECT_CLASS(FPluginStreamProxy, IStreamProxy, "FPluginStreamProxy")
    DECLARE_FOBJECT_REFCOUNT(IStreamProxy)

    // References of its own to both; one open stream more on the file system.
    FPluginStreamProxy(IBStream* wrapped, FRemovableFileSystem& fileSystem);
    // One open stream less; the file system is released before the wrapped stream.
    ~FPluginStreamProxy() override;

    [[nodiscard]] FRemovableFileSystem& getFileSystem() const { return *m_fileSystem; }

private:
    IPtr<FRemovableFileSystem> m_fileSystem;
};
