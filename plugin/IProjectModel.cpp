#include "plugin/IProjectModel.h"

#include <atomic>

namespace {
// Constant-initialised, so that a model installing itself while the module loads never meets it
// unmade.
std::atomic<RemoteVUX::IProjectModel*> s_installedModel { nullptr };
} // namespace

void RemoteVUX::installProjectModel(IProjectModel* model)
{
    s_installedModel.store(model);
}

void RemoteVUX::uninstallProjectModel(IProjectModel* model)
{
    IProjectModel* expected = model;
    static_cast<void>(s_installedModel.compare_exchange_strong(expected, nullptr)); // another model stays
}

RemoteVUX::IProjectModel* RemoteVUX::projectModel()
{
    return s_installedModel.load();
}
