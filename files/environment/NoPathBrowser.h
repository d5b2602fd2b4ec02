#pragma once

#include "files/environment/IPathBrowser.h"

#include "core/base/Reference.h"

namespace PathBrowser {

// Shows nothing: the application environment's file-selection dialog until a host installs its
// own.
class NoDialog final : public Core::Reference<IDialog> {
public:
    [[nodiscard]] Selection select(const Request&) override { return {}; }
};

} // namespace PathBrowser
