#pragma once

#include "files/filesystem/FFileSystem.h"

#include "core/text/String.h"

#include <cstdint>

// One mounted archive of the archive manager: the scheme and key it is mounted under (both as
// given), the file system (one reference) and how many mounts of the key are not undone yet.
class ArchiveEntry : public CmObject {
    DECLARE_CMOBJECT_CLASS(ArchiveEntry, CmObject, "ArchiveEntry")

    ArchiveEntry(const String& scheme, const String& key, FFileSystem& fileSystem);

    [[nodiscard]] const String& getScheme() const { return m_scheme; }
    [[nodiscard]] const String& getKey() const { return m_key; }
    [[nodiscard]] FFileSystem& getFileSystem() const { return *m_fileSystem; }
    [[nodiscard]] IPtr<FFileSystem> shareFileSystem() const { return m_fileSystem; }
    [[nodiscard]] std::int32_t getUseCount() const { return m_useCount; }
    void setUseCount(std::int32_t count) { m_useCount = count; }
    // Keys of "vfs" archives are file paths and match exactly; other keys are names and match
    // without regard to case.
    [[nodiscard]] bool matchesKey(const String& key) const;
    // scheme "://" key.
    [[nodiscard]] String getVolumeText() const;

    // The same scheme, key and count, sharing the file system.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    String m_scheme;
    String m_key;
    IPtr<FFileSystem> m_fileSystem;
    std::int32_t m_useCount = 0;
};
