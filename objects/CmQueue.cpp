/*
 * Defines the class record of CmQueue, whose parent is CmLinkedList's.
 */
#include "objects/CmQueue.h"

const MetaClass CmQueue::kMetaClass("CmQueue", &createCmObject<CmQueue>, nullptr, &CmLinkedList::kMetaClass);
