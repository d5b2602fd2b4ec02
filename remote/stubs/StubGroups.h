#pragma once

#include "remote/stubs/StubFactory.h"

#include <span>

namespace Remote {

// One group of remote interfaces that enters its proxy classes in the stub registry together, in
// the group's own order.
struct StubGroup {
    const char* name;
    void (*enter)(StubFactory::StubClassList& list);
};

// Every group, in registry order. A new group is added to this one list (StubGroups.cpp), at the
// place its interfaces take in every type info.
[[nodiscard]] std::span<const StubGroup> stubGroups();

} // namespace Remote
