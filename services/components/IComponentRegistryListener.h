#pragma once

class FComponentDescription;
class FModule;

namespace ComponentRegistry {

// Hears of classes entering and leaving the component registry and of modules being read. Not
// referenced by the registry: a listener removes itself before it goes.
//
// Threads: called on the thread that changes the registry, with the registry's lock held: a
// listener may call the registry but must not wait for another thread that does. Once
// removeListener returned, the listener is not called again. Arguments are borrowed for the call.
class IListener {
public:
    virtual void componentAdded(FComponentDescription* description) = 0;
    virtual void componentRemoved(FComponentDescription* description) = 0;
    virtual void moduleRestored(FModule* module) = 0;
    virtual void moduleLoading(FModule* module) = 0;
    virtual void moduleComponentAdded(FModule* module, FComponentDescription* description) = 0;

protected:
    ~IListener() = default;
};

} // namespace ComponentRegistry
