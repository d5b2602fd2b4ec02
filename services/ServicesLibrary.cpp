/*
 * Installs the component source in the global component registry, when there is one.
 */
#include "services/ServicesLibrary.h"

#include "services/components/FComponentRegistry.h"

void Services::registerLibrary()
{
    if (FComponentRegistry* registry = globalComponentRegistry())
        installComponentSource(registry);
}
