/*
 * Runs the typed LinkedListBehaviour suite with TDLinkedList as its list kind.
 */
#include "core/containers/TDLinkedList.h"

#include "tests/core/LinkedListBehaviour.h"

INSTANTIATE_TYPED_TEST_SUITE_P(TDLinkedList, LinkedListBehaviour, ListKind<TDLinkedList>);
