/*
 * Turns a remote call or its reply into a binary record on a stream, and back. A record is a
 * little-endian magic number followed by a set of named attributes; writeRecord and readRecord
 * handle this frame for both kinds. writeCall stores the sender, target, message, arguments and
 * by-reference flags, and readCall restores them in that order, giving up at the first required
 * part that fails. writeReply and readReply carry back the return value and the by-reference
 * arguments. Both readers admit only the classes of allowedClasses and unmarshal values with a
 * WireSenderScope in force.
 */
#include "remote/binary/BinaryCallRecord.h"

#include "attributes/AttributeList.h"
#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "attributes/archives/FXmlInstance.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FSubList.h"
#include "attributes/xml/FXmlParser.h"
#include "core/streaming/FStreamer.h"
#include "files/streams/FStream.h"
#include "objects/CmArray.h"
#include "objects/CmLinkedList.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"

#include <cstring>

namespace {

// Both ends find the parts by these names, so changing one breaks the exchange with a peer that
// still uses the old one. "ReferenceArguments" has two meanings: flags for all arguments in a
// call, the values themselves in a reply.
constexpr const char* kSenderName = "Sender";
constexpr const char* kReferenceName = "Reference";
constexpr const char* kMessageName = "Message";
constexpr const char* kArgumentsName = "Arguments";
constexpr const char* kReferenceArgumentsName = "ReferenceArguments";
constexpr const char* kReturnValueName = "returnValue";
// A container's element list within its attribute form.
constexpr const char* kElementsName = "obj";

bool isAllowed(const String& className)
{
    String copy(className);
    const char* name = copy.text8();
    // A name that gives no text is refused; otherwise the match below is exact and case-sensitive.
    if (!name)
        return false;
    for (const char* allowed : Remote::BinaryCallRecord::allowedClasses())
        if (std::strcmp(name, allowed) == 0)
            return true;
    return false;
}

// Declared ahead because the two overloads call each other: a set checks its objects, and an
// object may hold further sets.
bool onlyAllowedClasses(FAttributes& set);

// Whether an object read (a placeholder, a list of them or of nested sets) names only allowed
// classes. References are passed over: they stand for a record read elsewhere in the same body.
bool onlyAllowedClasses(CmObject* object)
{
    // Null names no class, so an empty list slot or an attribute without an object passes.
    if (!object)
        return true;
    if (object->isA("FAttributes"))
        return onlyAllowedClasses(*static_cast<FAttributes*>(object));
    if (object->isA("FXmlInstance")) {
        auto* instance = static_cast<FXmlInstance*>(object);
        // The placeholder's own name is checked first, then what its state holds. An allowed
        // "CmArray" with a class outside the list among its elements is therefore refused too.
        if (!isAllowed(instance->getStoredClassName()))
            return false;
        FAttributes* state = instance->getAttributes();
        return !state || onlyAllowedClasses(*state);
    }
    if (object->isA("FObjectList")) {
        const auto& items = *static_cast<FObjectList*>(object);
        for (std::int32_t item = 0; item < items.count(); ++item)
            if (!onlyAllowedClasses(items.at(item)))
                return false;
    } else if (object->isA("FSubList")) {
        const auto& sets = *static_cast<FSubList*>(object);
        for (std::int32_t item = 0; item < sets.count(); ++item)
            if (FAttributes* nested = sets.at(item); nested && !onlyAllowedClasses(*nested))
                return false;
    }
    return true;
}

bool onlyAllowedClasses(FAttributes& set)
{
    AttributeList& list = set.getList();
    for (std::int32_t index = 0; index < list.count(); ++index)
        if (!onlyAllowedClasses(list.at(index)->getObject()))
            return false;
    return true;
}

// The magic and one body from the stream's position; kDispatchOk or the failure of the record.
Remote::DispatchResult readRecord(FStream& stream, FAttributes& set)
{
    // Set before the first read, because the magic number itself depends on the byte order.
    stream.setByteOrder(FStreamer::kLittleEndian);
    std::int32_t magic = 0;
    // A stream too short for the number and one that starts with a different number get the same
    // answer, and the body is not read.
    if (!stream.readInt32(magic) || magic != Remote::BinaryCallRecord::kMagic)
        return Remote::kDispatchNoObject;
    // Checked before any object is made: a record that names a class we do not make is refused
    // as a whole.
    if (!FBinArchive(stream, Remote::BinaryCallRecord::allowedClasses()).readAttributes(set)
        || !onlyAllowedClasses(set))
        return Remote::kDispatchFailed;
    return Remote::kDispatchOk;
}

bool writeRecord(FStream& stream, FAttributes& set)
{
    stream.setByteOrder(FStreamer::kLittleEndian);
    if (!stream.writeInt32(Remote::BinaryCallRecord::kMagic) || !FBinArchive(stream).writeAttributes(set))
        return false;
    // Reached only by a complete record, which is rewound so that the caller can use it from its
    // first byte. After a failure the stream keeps what was written and is not rewound.
    stream.setFileType(FXmlParser::fileType());
    stream.rewind();
    return true;
}

// The number of elements the list entry of a part names, to tell an element that could not be
// read from the end of the list.
std::int32_t elementCount(FAttributes& set, const char* part)
{
    FAttributes* nested = set.getAttributes(part);
    // A missing part counts as 0, the same as an empty list.
    return nested ? nested->getListCount(kElementsName) : 0;
}

} // namespace

const std::vector<const char*>& Remote::BinaryCallRecord::allowedClasses()
{
    // Built on the first call and kept for the life of the process. The archive reader and
    // isAllowed both use this list, so a name added here is accepted by both.
    static const std::vector<const char*> classes { "CmVariant", "CmUID", "CmString", "CmBuffer", "CmDate", "CmTime",
        "Attributes", "CmLinkedList", "CmArray", "Reference", "TypeInfo", "Collection", "SystemInfo",
        "ConnectionDescription" };
    return classes;
}

bool Remote::BinaryCallRecord::writeCall(
    FStream& stream, const FUID& senderNodeID, const Reference& target, DispatchMessage& message)
{
    auto set = makeObject<FAttributes>();
    // The target is written as a fresh reference made from its node ID, object ID and name, with
    // the last argument left null.
    const Reference address(target.getNodeID(), target.getObjectID(), target.getName().c_str(), nullptr);
    if (!set->storeObject(kSenderName, CmUID(senderNodeID)) || !set->storeObject(kReferenceName, address)
        || !set->storeObject(kMessageName, message))
        return false;
    CmLinkedList arguments;
    // The lists own what take() hands them, so the marshalled values and the flags go when the
    // function returns.
    arguments.setOwnership(Ownership::Adopt);
    CmLinkedList byReference;
    byReference.setOwnership(Ownership::Adopt);
    for (std::int32_t index = 0; index < message.countArguments(); ++index) {
        IPtr<CmObject> wire = Reference::marshal(message.getArgumentForUpdate(index));
        if (!wire || !arguments.add(wire.take()))
            return false;
        // One flag for each argument, at the same index: three arguments with only the second by
        // reference give 0, 1, 0.
        if (!byReference.add(makeObject<CmVariant>(std::int64_t(message.isByReference(index) ? 1 : 0)).take()))
            return false;
    }
    if (!set->storeObject(kArgumentsName, arguments) || !set->storeObject(kReferenceArgumentsName, byReference))
        return false;
    return writeRecord(stream, *set);
}

Remote::DispatchResult Remote::BinaryCallRecord::readCall(
    FStream& stream, IncomingCall& call, const SenderCheck& acceptSender)
{
    auto set = makeObject<FAttributes>();
    if (const DispatchResult read = readRecord(stream, *set); read != kDispatchOk)
        return read;
    CmUID sender;
    if (!set->restoreObject(kSenderName, sender))
        return kDispatchWrongArguments;
    // Filled in before the check, so the caller learns who sent a call that is then refused. The
    // target and message are set only when everything has been read.
    call.sender = sender;
    // An empty acceptSender means that no sender is turned away here; it also relaxes the test on
    // the target below.
    if (acceptSender && !acceptSender(sender))
        return kDispatchNotHandled;
    LocalNode* node = LocalNode::instance();
    if (!node)
        return kDispatchNoObject;
    // An anonymous caller may name only what is published here.
    const WireSenderScope scope(sender.isValid() ? FUID(sender) : FUID(node->getNodeID()));
    // Restored with the sender's scope already in force; the scope must last until the final
    // argument has been unmarshalled.
    Reference reference;
    if (!set->restoreObject(kReferenceName, reference))
        return kDispatchWrongArguments;
    IPtr<Object> target = node->findObject(reference);
    // With a sender check the target must belong to this node. Without one, whatever findObject
    // gives is accepted.
    if (!target || (acceptSender && target->getReference().getNodeID() != node->getNodeID()))
        return kDispatchNoObject;
    auto message = makeObject<DispatchMessage>();
    if (!set->restoreObject(kMessageName, *message))
        return kDispatchWrongArguments;
    CmLinkedList arguments;
    // If the record lists three arguments and one cannot be restored, the list has two elements
    // against a count of three. The call is then refused instead of running with its arguments
    // shifted.
    if (!set->restoreObject(kArgumentsName, arguments) || arguments.count() != elementCount(*set, kArgumentsName))
        return kDispatchWrongArguments;
    // Without the flags every argument goes by value.
    CmArray byReference;
    if (!set->restoreObject(kReferenceArgumentsName, byReference))
        byReference.removeAll();
    for (std::int32_t index = 0; index < arguments.count(); ++index) {
        IPtr<CmVariant> value = Reference::unmarshal(arguments.at(index));
        if (!value)
            return kDispatchWrongArguments;
        // A flag list shorter than the arguments leaves the rest by value, and so does an element
        // that is no CmVariant or holds 0 or less.
        auto* flag = index < byReference.count() ? castObject<CmVariant>(byReference.at(index)) : nullptr;
        message->addArgument(value.take(), flag && flag->getInt() > 0);
    }
    // Set after the message was restored, so it carries the sender that passed the check above.
    message->setSenderNodeID(sender);
    call.reference = reference;
    call.target = std::move(target);
    call.message = std::move(message);
    return kDispatchOk;
}

bool Remote::BinaryCallRecord::writeReply(FStream& stream, DispatchMessage& message)
{
    auto set = makeObject<FAttributes>();
    IPtr<CmObject> wire = Reference::marshal(&message.getReturnValue());
    if (!wire || !set->setObject(kReturnValueName, wire.take(), Ownership::Adopt))
        return false;
    // Not told to adopt, unlike the lists in writeCall: the elements added here are the message's
    // own arguments.
    CmLinkedList byReference;
    // Values are packed without their positions. With arguments 0 and 2 by reference, the list has
    // two elements, and readReply gives the first to 0 and the second to 2.
    for (std::int32_t index = 0; index < message.countArguments(); ++index)
        if (message.isByReference(index) && !byReference.add(message.getArgumentForUpdate(index)))
            return false;
    // With nothing by reference the part is left out, and readReply does not look for it.
    if (byReference.count() > 0 && !set->storeObject(kReferenceArgumentsName, byReference))
        return false;
    return writeRecord(stream, *set);
}

Remote::DispatchResult Remote::BinaryCallRecord::readReply(
    FStream& stream, const FUID& peerNodeID, DispatchMessage& message)
{
    auto set = makeObject<FAttributes>();
    if (const DispatchResult read = readRecord(stream, *set); read != kDispatchOk)
        return read;
    // The peer may hand back its own objects and ours, no third node's.
    const WireSenderScope scope(peerNodeID);
    IPtr<CmObject> wire = set->getObject(kReturnValueName, nullptr);
    IPtr<CmVariant> returned = Reference::unmarshal(wire.get(), peerNodeID);
    if (!returned)
        return kDispatchWrongArguments;
    // Every by-reference argument needs its value before any is changed.
    std::vector<CmVariant*> values;
    // Declared at function level because values points at its elements until the final loop has
    // copied them.
    CmLinkedList byReference;
    // The caller's own message decides, not the reply: when it has nothing by reference, such a
    // part in the record is ignored.
    const bool anyByReference = [&] {
        for (std::int32_t index = 0; index < message.countArguments(); ++index)
            if (message.isByReference(index))
                return true;
        return false;
    }();
    if (anyByReference) {
        if (!set->restoreObject(kReferenceArgumentsName, byReference)
            || byReference.count() != elementCount(*set, kReferenceArgumentsName))
            return kDispatchWrongArguments;
        std::int32_t next = 0;
        for (std::int32_t index = 0; index < message.countArguments(); ++index) {
            if (!message.isByReference(index))
                continue;
            // next counts through the packed reply while index counts through all arguments. Too
            // few values refuse the reply; extra ones are ignored.
            auto* value = next < byReference.count() ? castObject<CmVariant>(byReference.at(next++)) : nullptr;
            if (!value)
                return kDispatchWrongArguments;
            values.push_back(value);
        }
    }
    // Nothing below can refuse the reply, so a refused one leaves the message's return value
    // untouched as well.
    message.setReturnValue(returned.take(), true);
    std::size_t next = 0;
    // Walks the arguments in the same order as the loop that filled values. assign writes into the
    // CmVariant the message already holds and does not replace it.
    for (std::int32_t index = 0; index < message.countArguments(); ++index)
        if (message.isByReference(index))
            if (CmVariant* argument = message.getArgumentForUpdate(index))
                argument->assign(*values[next++]);
    return kDispatchOk;
}
