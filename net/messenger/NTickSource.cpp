/*
 * Registers the clock class without a factory, as takeTick is pure.
 */
#include "net/messenger/NTickSource.h"

const MetaClass NTickSource::kMetaClass("NTickSource", nullptr, nullptr, &CmObject::kMetaClass);
