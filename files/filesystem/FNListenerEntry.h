#pragma once

#include "files/filesystem/FNMonitorListener.h"
#include "files/paths/FNPath.h"

#include "objects/CmObject.h"

#include <vector>

// A listener of the file-system monitor with the paths it registered (a path once per
// registration). The listener is not owned.
class FNListenerEntry : public CmObject {
    DECLARE_CMOBJECT_CLASS(FNListenerEntry, CmObject, "FNListenerEntry")

    explicit FNListenerEntry(FNMonitorListener* listener);

    [[nodiscard]] FNMonitorListener* getListener() const { return m_listener; }
    [[nodiscard]] const std::vector<IPtr<FNPath>>& getPaths() const { return m_paths; }
    // Holds a copy.
    void addPath(const FPath& path);
    void removePathAt(std::size_t index);

    // The path lies strictly inside one of the registered folders, or is one of the registered
    // files.
    [[nodiscard]] bool containsPathOf(const FPath& path) const;

    // The same listener and paths (shared).
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FNMonitorListener* m_listener;
    std::vector<IPtr<FNPath>> m_paths;
};
