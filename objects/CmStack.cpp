/*
 * Defines the stack's class record, with the linked list's as parent.
 */
#include "objects/CmStack.h"

const MetaClass CmStack::kMetaClass("CmStack", &createCmObject<CmStack>, nullptr, &CmLinkedList::kMetaClass);
