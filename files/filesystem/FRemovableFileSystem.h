#pragma once

#include "files/filesystem/FFileSystem.h"

#include <atomic>
#include <cstdint>

// A file system that can be mounted and taken down again: it counts the streams open on it, so
// that an idle mount can be unmounted (FArchiveManager::purge).
//
// Threads: the count may be changed and read from any thread.
class FRemovableFileSystem : public FFileSystem {
    DECLARE_CMOBJECT_CLASS(FRemovableFileSystem, FFileSystem, "FRemovableFileSystem")

    FRemovableFileSystem() = default;

    // One stream more or less; the new count.
    std::int32_t addStreamUse() { return ++m_openStreams; }
    std::int32_t removeStreamUse() { return --m_openStreams; }
    [[nodiscard]] std::int32_t getOpenStreamCount() const { return m_openStreams.load(); }

    // Ends the work behind the file system before its mount goes; nothing here.
    virtual void unmount() { }

    // A new object with the same count.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::atomic<std::int32_t> m_openStreams = 0;
};
