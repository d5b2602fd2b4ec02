#pragma once

#include "core/base/FUID.h"
#include "core/base/IPtr.h"

#include <string>
#include <vector>

namespace Remote {

class InterfaceStub;
class ObjectStub;
class Reference;

// The stub registry: which proxy class serves which remote interface, in one fixed order. That
// order is the order of the interface IDs in every type info this node builds, so it is what peers
// see; it comes from the one ordered list of interface groups (StubGroups.cpp), never from the
// order in which the linker placed anything.
//
// Threads: the registry is filled once, on first use, under the process-wide singleton lock, and
// only read afterwards. It lives until the module unloads, so that a device initialised again in
// the same process finds it whole.
class StubFactory {
public:
    // Makes a new proxy with one reference for the caller.
    using CreateFunction = InterfaceStub* (*)();

    struct StubClass {
        FUID iid;
        CreateFunction create = nullptr;
        std::string name;
    };
    using StubClassList = std::vector<StubClass>;

    // The process's registry, filled from the group list; borrowed; null after unload.
    [[nodiscard]] static const StubClassList* getStubClasses();
    // Appends a record (copies of the ID and the name).
    static void addStubClass(StubClassList& list, const FUID& iid, CreateFunction create, const char* name);
    // The first record of the ID, borrowed; null when none.
    [[nodiscard]] static const StubClass* findStubClass(const StubClassList& list, const FUID& iid);
    // A new ObjectStub (one reference for the caller) holding a copy of the reference and one
    // proxy per interface of its type info that has a record; IDs without one are passed over.
    [[nodiscard]] static IPtr<ObjectStub> createObjectStub(const StubClassList& list, const Reference& reference);
};

} // namespace Remote
