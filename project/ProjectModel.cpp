#include "plugin/IProjectModel.h"

namespace {

// The project model's root classes, offered to the device for as long as this layer is loaded.
class ProjectModel final : public RemoteVUX::IProjectModel {
public:
    ProjectModel() { RemoteVUX::installProjectModel(this); }
    ~ProjectModel() { RemoteVUX::uninstallProjectModel(this); }
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    FUnknown* createRootObject(const FUID&, IHostClasses*) override { return nullptr; }
};

ProjectModel s_projectModel;

} // namespace
