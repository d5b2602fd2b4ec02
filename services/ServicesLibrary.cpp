#include "services/ServicesLibrary.h"

#include "services/FComponentRegistry.h"

void Services::registerLibrary()
{
    if (FComponentRegistry* registry = globalComponentRegistry())
        installComponentSource(registry);
}
