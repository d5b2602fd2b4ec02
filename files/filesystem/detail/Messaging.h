#pragma once

#include "core/base/IPtr.h"
#include "objects/IMessage2.h"
#include "objects/IMessenger.h"

namespace Files::detail {

// The messenger and its messages belong to a higher layer; the file layer reaches them through the
// class registry.
namespace Messaging {

// The process's messenger, or null when there is none (no registry, no messaging layer loaded).
[[nodiscard]] IPtr<IMessenger> messenger();
// A new, empty message with the ID; null when no messaging layer is loaded.
[[nodiscard]] IPtr<IMessage2> newMessage(const char* id);

} // namespace Messaging

} // namespace Files::detail
