#pragma once

#include "files/paths/FNPath.h"

#include "objects/CmObject.h"

#include <atomic>
#include <cstdint>

// One item the file-system monitor watches: its path, the system's watch number for it and the
// number of users. The monitor changes the watch number under its lock; the use count is atomic.
class FNPathEntry : public CmObject {
    DECLARE_CMOBJECT_CLASS(FNPathEntry, CmObject, "FNPathEntry")

    static constexpr int kNoWatch = -1;

    // Holds a copy of the path; use count 1, no watch yet.
    explicit FNPathEntry(const FPath& path);

    [[nodiscard]] FNPath& getPath() const { return *m_path; }
    [[nodiscard]] int getDescriptor() const { return m_descriptor; }
    void setDescriptor(int watch) { m_descriptor = watch; }
    // The watch is gone (ended by the system or by the monitor): nothing more comes for it.
    void closeDescriptor() { m_descriptor = kNoWatch; }

    // Both answer the count before the change.
    std::int32_t addUse() { return m_useCount.fetch_add(1); }
    std::int32_t removeUse() { return m_useCount.fetch_sub(1); }
    [[nodiscard]] std::int32_t getUseCount() const { return m_useCount.load(); }

    // A new entry for the same path, used once, without a watch.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IPtr<FNPath> m_path;
    int m_descriptor = kNoWatch;
    std::atomic<std::int32_t> m_useCount = 1;
};
