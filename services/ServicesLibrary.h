#pragma once

namespace Services {

// The services layer's load entry: makes the component registry and installs it as the lower
// layers' component source (objects/IComponentSource.h). The module's load entry calls it before
// any init procedure runs; the registry uninstalls itself when the module unloads. Repeated calls
// install the same registry again.
void registerLibrary();

} // namespace Services
