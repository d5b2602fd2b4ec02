#pragma once

#include "core/base/FUID.h"

#include <cstddef>

namespace RemoteVUX {

// The nodes the call filter admits while login is required: each entry is one admission of a node
// by one login object. A node is admitted while any entry names it.
//
// A login object holds at most one entry (a second login through it for the same node adds
// nothing; for another node it moves its entry), so the table stays as small as the number of
// live login objects. The entries go when their login object goes, or all at once when the node
// disconnects: a later connection with the same node ID starts without admission.
//
// Threads: any; one lock guards the table (logins run on the binding's workers while the filter
// reads on others).
namespace AuthenticatedNodes {

// Enters the admission of the node by the login object (an identity only, never called).
void admit(const FUID& nodeID, const void* loginObject);
// Removes the login object's entry; the node it had admitted, or an empty ID when it had none.
FUID withdrawAdmission(const void* loginObject);
// Removes every entry of the node.
void forgetNode(const FUID& nodeID);
[[nodiscard]] bool isAdmitted(const FUID& nodeID);
// Entries of the node (0 when not admitted).
[[nodiscard]] std::size_t countAdmissions(const FUID& nodeID);
// Empties the table (the device's terminate: every node goes).
void clear();

} // namespace AuthenticatedNodes

} // namespace RemoteVUX
