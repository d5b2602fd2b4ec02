#pragma once

#include "core/base/FUnknown.h"

class IHostClasses;

namespace RemoteVUX {

// The root classes of the host's project model (devices, projects, update handlers) are made by the
// layer above the plug-in's library. That layer installs its model while the module loads and
// uninstalls it when the module unloads; the device asks it for every root class it does not make
// itself.
class IProjectModel {
public:
    // A new root object of the class, its first reference the caller's; null for a class the model
    // does not make. hostClasses is borrowed; null when the device has not initialized.
    [[nodiscard]] virtual FUnknown* createRootObject(const FUID& classId, IHostClasses* hostClasses) = 0;
    // The device initialized with the host's class maker (borrowed until deviceTerminated): the
    // model makes what the whole plug-in shares. Called on the main thread.
    virtual void deviceInitialized(IHostClasses* hostClasses) = 0;
    // The device terminates: the model lets go of what it shares (objects still held by calls under
    // way go when those end). Called on the main thread.
    virtual void deviceTerminated() = 0;

protected:
    ~IProjectModel() = default;
};

// The model is borrowed: whoever installs it uninstalls it (with the same pointer) before it goes;
// an uninstall of another model does nothing.
void installProjectModel(IProjectModel* model);
void uninstallProjectModel(IProjectModel* model);
// The installed model, or null.
[[nodiscard]] IProjectModel* projectModel();

} // namespace RemoteVUX
