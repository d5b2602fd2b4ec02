#pragma once

#include "attributes/AllowedClasses.h"

namespace Attributes::detail {

using Attributes::isAllowedClass;

} // namespace Attributes::detail
