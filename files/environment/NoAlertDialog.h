#pragma once

#include "core/base/Reference.h"
#include "files/environment/IAlertDialog.h"

namespace Alert {

// Shows nothing: the application environment's alert dialog until a host installs its own.
class NoDialog final : public Core::Reference<IDialog> {
public:
    std::int32_t show(const Record&) override { return -1; }
};

} // namespace Alert
