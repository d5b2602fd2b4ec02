/*
 * Translates between attribute sets and the hellos, calls and replies of a web client's
 * connection. readCallRecord decodes the target with readReference and the arguments with
 * readArgument, and fills the caller's CallData only when all of it was readable. readReplyRecord
 * does the same work for replies through readReturnValue. Both open a WireSenderScope before they
 * decode values, so createTaggedObject restores objects inside it. In the other direction
 * makeCallRecord and makeReplyRecord turn live objects into references and the rest into plain
 * values.
 */
#include "remote/websocket/CallMessages.h"

#include "attributes/AllowedClasses.h"
#include "attributes/FAttributes.h"
#include "core/base/ClassFactory.h"
#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "objects/CmLinkedList.h"
#include "objects/CmString.h"
#include "objects/CmVariant.h"
#include "objects/Ownership.h"
#include "remote/json/JSRef.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Reference.h"

#include <limits>
#include <string_view>

namespace {

constexpr const char* kMessageIdName = "Mid";
constexpr const char* kSenderName = "S";
constexpr const char* kReferenceName = "Ref";
constexpr const char* kMessageName = "Message";
constexpr const char* kArgumentsName = "Args";
constexpr const char* kReferenceArgumentsName = "RefArgs";
constexpr const char* kClassTagName = "_cID";
constexpr const char* kReferenceArgumentName = "reference";
// The two directions spell this member differently: the first name is written, the second is read,
// so they cannot be merged into one constant.
constexpr const char* kReturnValueWritten = "ReturnValue";
constexpr const char* kReturnValueRead = "returnValue";

// A text member of exactly 32 hexadecimal digits.
bool readID(FAttributes& attributes, const char* name, CmUID& id)
{
    String text;
    if (!attributes.getText(name, text) || !text.convertTo8Bit())
        return false;
    FUID parsed;
    if (!parsed.fromString(text.text8()))
        return false;
    // Assigned only after the whole text has parsed, so a failed read leaves the caller's ID as it
    // was. readReference relies on this to keep bad IDs empty.
    id.assign(parsed);
    return true;
}

// Taking the array by reference fixes its size at compile time: a buffer of another length does
// not compile.
void idText(const FUID& id, char (&text)[FUID::kPlainTextSize])
{
    id.toString(text);
}

// A member that is a whole number within 32 bits; false for any other value.
bool readInt32(FAttributes& attributes, const char* name, std::int32_t& value)
{
    AttributeVariant read;
    // A member that is a list counts as no number, even when its elements are integers.
    if (attributes.getListCount(name) > 0 || attributes.getValue(name, read) != kResultOk
        || read.getKind() != AttributeVariant::kInteger)
        return false;
    const std::int64_t whole = read.getInt();
    // The value is still 64 bits wide here: 2147483647 passes, while 2147483648 is refused before
    // the cast could turn it into -2147483648.
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(whole);
    return true;
}

// The 32-bit integer of a member that must be there; 0 when it is no such integer.
std::int32_t int32OrZero(FAttributes& attributes, const char* name)
{
    std::int32_t value = 0;
    // The result cannot tell a real 0 from a bad value, so readCallRecord tests with contains()
    // that the member is there before it calls this.
    return readInt32(attributes, name, value) ? value : 0;
}

// The items of a list member, each the CmVariant the reader made of one element.
template <typename Visit> bool forEachItem(FAttributes& attributes, const char* name, Visit&& visit)
{
    // A count of 0 visits nothing and returns true, so a caller that insists on a list has to
    // check for one itself.
    const std::int32_t count = attributes.getListCount(name);
    static_cast<void>(attributes.rewindList(name)); // false only for a member that is no list
    for (std::int32_t index = 0; index < count; ++index) {
        AttributeVariant item;
        if (attributes.nextValue(name, item) != kResultOk)
            return false;
        auto* variant = castObject<CmVariant>(item.getObject());
        // Visits made before a failure are not undone. A caller must drop what it has collected,
        // as readReference does with its type info.
        if (!variant || !visit(index, *variant))
            return false;
    }
    // Early returns skip this rewind, but the one before the loop makes the next walk start at the
    // first item all the same.
    static_cast<void>(attributes.rewindList(name));
    return true;
}

IPtr<CmVariant> ownedObjectValue(IPtr<CmObject> object)
{
    auto value = makeObject<CmVariant>();
    value->setObject(object.take()); // the variant takes over the reference
    value->setOwned(true);
    return value;
}

// Text arguments become CmString objects inside a variant, whereas readReturnValue puts text
// straight into the variant. A null pointer gives an empty string.
IPtr<CmVariant> textValue(const char16_t* text)
{
    return ownedObjectValue(makeObject<CmString>(text ? text : u""));
}

// The class a "_cID" member names, as 8-bit text; empty when it is no text.
std::string classTagOf(FAttributes& attributes)
{
    String text;
    // The empty result needs no check by the callers, because createTaggedObject makes nothing for
    // an empty class name.
    if (!attributes.getText(kClassTagName, text) || !text.convertTo8Bit() || !text.text8())
        return {};
    return text.text8();
}

// One element of "Args" as the argument the message gets; null makes the call unreadable.
IPtr<CmVariant> readArgument(CmVariant& item, const FUID& sender)
{
    switch (item.getKind()) {
    case CmVariant::kObject: {
        auto* set = castObject<FAttributes>(item.getObject());
        if (!set)
            return {};
        // The tag is tested first: a set with both "_cID" and "reference" is built as a value
        // object, and its "reference" member starts no lookup here.
        if (set->contains(kClassTagName)) {
            IPtr<CmObject> made = Remote::createTaggedObject(classTagOf(*set).c_str(), *set);
            return made ? ownedObjectValue(std::move(made)) : IPtr<CmVariant>();
        }
        FAttributes* named = set->getAttributes(kReferenceArgumentName);
        if (!named)
            return {};
        // IDs that do not parse stay empty, and an empty ID names nothing.
        Remote::ReferenceFields fields;
        static_cast<void>(Remote::readReference(*named, fields));
        const Remote::Reference reference(fields.nodeID, fields.objectID, fields.name.c_str(), fields.typeInfo.get());
        Remote::LocalNode* node = Remote::LocalNode::instance();
        IPtr<Remote::Object> resolved = node ? node->resolve(reference, sender) : IPtr<Remote::Object>();
        auto value = makeObject<CmVariant>();
        if (resolved) {
            value->setObject(static_cast<CmObject*>(resolved.take()));
            value->setOwned(true);
        }
        // A reference that resolves to nothing gives an empty variant, not null. The call stays
        // readable and the later arguments keep their positions.
        return value;
    }
    case CmVariant::kText16:
        return textValue(item.getWideString());
    // Narrow text is widened so that both text kinds reach the message in the same 16-bit form.
    // Text that cannot be converted makes the whole call unreadable.
    case CmVariant::kText8: {
        String text(item.getString());
        return text.convertTo16Bit() ? textValue(text.text16()) : IPtr<CmVariant>();
    }
    default: {
        // The argument is a new variant because the message adopts what it is given, while the
        // item stays with the list being walked.
        auto value = makeObject<CmVariant>();
        value->assign(item);
        return value;
    }
    }
}

// The value of a client's "returnValue"; null when it has no value form.
IPtr<CmVariant> readReturnValue(FAttributes& record, const FUID& sender)
{
    // Null is no failure for the reply: readReplyRecord stores it and still returns true.
    if (!record.contains(kReturnValueRead) || record.getListCount(kReturnValueRead) > 0)
        return {};
    AttributeVariant read;
    if (record.getValue(kReturnValueRead, read) != kResultOk)
        return {};
    switch (read.getKind()) {
    case AttributeVariant::kInteger:
        return makeObject<CmVariant>(read.getInt());
    case AttributeVariant::kFloat:
        return makeObject<CmVariant>(read.getFloat());
    case AttributeVariant::kText16:
        return makeObject<CmVariant>(read.getText16(), true);
    case AttributeVariant::kText8: {
        String text(read.getText8());
        return text.convertTo16Bit() ? makeObject<CmVariant>(text.text16(), true) : IPtr<CmVariant>();
    }
    case AttributeVariant::kObject: {
        auto* set = castObject<FAttributes>(read.getObject());
        // The untagged "reference" form that readArgument accepts is not taken here; without
        // "_cID" the value is null.
        if (!set || !set->contains(kClassTagName))
            return {};
        IPtr<CmObject> made = Remote::createTaggedObject(classTagOf(*set).c_str(), *set);
        return made ? Remote::Reference::unmarshal(made.get(), sender) : IPtr<CmVariant>();
    }
    default:
        return {};
    }
}

// The node whose objects a caller may name besides ours: the connection's; ours alone without one.
FUID senderOrLocal(const FUID& connectionNodeID)
{
    if (connectionNodeID.isValid())
        return connectionNodeID;
    Remote::LocalNode* node = Remote::LocalNode::instance();
    // With neither a connection ID nor a local node the result is an empty ID, not an error.
    return node ? FUID(node->getNodeID()) : FUID();
}

// Where a line ends (CR, LF or CR LF) from the position: the end's position, and in next the
// position after it (npos when the text ends without a line end).
std::size_t lineEnd(std::string_view text, std::size_t from, std::size_t& next)
{
    const std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) {
        next = std::string_view::npos;
        return text.size();
    }
    // For "ab\r\ncd" from 0 the end is 2 and next becomes 4; for "ab\rcd" they are 2 and 3. A line
    // end that closes the text leaves next equal to the size, not npos, and readClientHello
    // depends on that difference.
    next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    return end;
}

} // namespace

bool Remote::makeHello(FAttributes& hello)
{
    // A hello is made even without a local node; it then carries the text of an empty ID and an
    // empty name.
    LocalNode* node = LocalNode::instance();
    char uid[FUID::kPlainTextSize] = {};
    idText(node ? FUID(node->getNodeID()) : FUID(), uid);
    return hello.setString("uid", uid, true) && hello.setString("name", node ? node->getName().c_str() : "", true);
}

bool Remote::readClientHello(const char* text, std::size_t size, ClientHello& hello)
{
    if (!text)
        return false;
    const std::string_view all(text, size);
    // The ID parser takes a C string, which ends at a zero byte. Without this test it would see
    // only the part of the first line before that byte.
    if (all.find('\0') != std::string_view::npos)
        return false;
    std::size_t second = 0;
    const std::size_t firstEnd = lineEnd(all, 0, second);
    // An ID with one line end stops here, since second equals the size. An ID with two line ends
    // passes and gives an empty name.
    if (second == std::string_view::npos || second >= all.size())
        return false; // no second line
    std::size_t after = 0;
    const std::size_t secondEnd = lineEnd(all, second, after);
    // One line end may close the second line, because after is then equal to the size; a further
    // byte, even another line end, is refused.
    if (after != std::string_view::npos && after < all.size())
        return false; // something follows the second line
    FUID id;
    // The view has no terminator at the end of the line, so the parser gets a copy of just that
    // line.
    if (!id.fromString(std::string(all.substr(0, firstEnd)).c_str()) || !id.isValid())
        return false;
    LocalNode* node = LocalNode::instance();
    // References name a node by its ID, so a client with the local node's ID could not be told
    // apart from this node.
    if (node && id == FUID(node->getNodeID()))
        return false;
    // The result is written only after every check, so a refused hello leaves it unchanged.
    hello.nodeID.assign(id);
    hello.name.assign(all.substr(second, secondEnd - second));
    return true;
}

const std::vector<const char*>& Remote::taggedClasses()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together; later calls share the same list.
    static const std::vector<const char*> classes { "CmVariant", "CmUID", "CmString", "CmBuffer", "CmDate", "CmTime",
        "Attributes", "CmLinkedList", "CmArray", "Reference", "TypeInfo", "Collection", "SystemInfo",
        "ConnectionDescription" };
    return classes;
}

IPtr<CmObject> Remote::createTaggedObject(const char* className, FAttributes& attributes)
{
    // Checked before anything is made: a name outside the list (or a class ID) makes nothing.
    if (!className || !*className || !::Attributes::isAllowedClass(className, taggedClasses()))
        return {};
    const ClassFactory* factory = ClassFactory::instance(false);
    IPtr<FUnknown> made = factory ? factory->createByName(className) : IPtr<FUnknown>();
    auto* object = static_cast<CmObject*>(castObject(made.get(), CmObject::kClassName));
    // A failed restore returns null, so no caller gets to see a half-restored object.
    if (!object || !object->restoreAttributes(attributes))
        return {};
    return IPtr<CmObject>(object);
}

bool Remote::readReference(FAttributes& attributes, ReferenceFields& fields)
{
    // Cleared first, so nothing from an earlier read remains. When only "objectID" is bad, the
    // function returns false with nodeID already set, which callers that ignore the result will
    // see.
    fields = ReferenceFields();
    if (!readID(attributes, "nodeID", fields.nodeID) || !readID(attributes, "objectID", fields.objectID))
        return false;
    String name;
    // The name is optional: when it is missing or cannot be converted it stays empty and the read
    // goes on.
    if (attributes.getText("objectName", name) && name.convertTo8Bit() && name.text8())
        fields.name = name.text8();
    if (attributes.getListCount("typeInfo") > 0) {
        auto typeInfo = makeObject<TypeInfo>();
        const bool complete = forEachItem(attributes, "typeInfo", [&](std::int32_t, CmVariant& item) {
            String text;
            FUID iid;
            if (!item.toString(text) || !text.convertTo8Bit(CodePage::UTF8) || !iid.fromString(text.text8()))
                return false;
            typeInfo->addInterface(iid);
            return true;
        });
        // The type info is built apart and moved in only when whole: two good entries followed by
        // a bad one leave it null rather than with two interfaces.
        if (complete)
            fields.typeInfo = std::move(typeInfo);
    }
    return true;
}

// The members are default-initialised before the body runs, so the assignment starts from empty
// pointers and the copying rules stay in one place.
Remote::CallData::CallData(const CallData& other)
{
    *this = other;
}

Remote::CallData& Remote::CallData::operator=(const CallData& other)
{
    if (&other == this)
        return *this;
    sender = other.sender;
    messageID = other.messageID;
    messageAttributes = other.messageAttributes;
    referenceAttributes = other.referenceAttributes;
    targetNode = other.targetNode;
    targetObject = other.targetObject;
    targetName = other.targetName;
    targetTypeInfo = other.targetTypeInfo;
    // The message gets an object of its own, so setting a field in one CallData does not change
    // the other. The test is needed because there may be no message to dereference.
    message = other.message ? makeObject<DispatchMessage>(*other.message) : IPtr<DispatchMessage>();
    target = other.target;
    return *this;
}

bool Remote::readCallRecord(FAttributes* record, const FUID& connectionNodeID, CallData& call)
{
    if (!record)
        return false;
    // Only the form of "S" matters: it must parse as an ID, but the value goes no further than
    // this local.
    CmUID claimedSender;
    if (!readID(*record, kSenderName, claimedSender) || !record->contains(kMessageIdName))
        return false;
    const std::int32_t messageID = int32OrZero(*record, kMessageIdName);
    FAttributes* referenceSet = record->getAttributes(kReferenceName);
    FAttributes* messageSet = record->getAttributes(kMessageName);
    if (!referenceSet || !messageSet)
        return false;
    // IDs that do not parse stay empty, so that no target is found.
    ReferenceFields target;
    static_cast<void>(readReference(*referenceSet, target));
    CmUID iid;
    if (!readID(*messageSet, "iid", iid) || !messageSet->contains("dispatchID") || !messageSet->contains("flags"))
        return false;

    // References in the arguments name this node's objects or the connection's, whatever "S" says.
    const FUID sender = senderOrLocal(connectionNodeID);
    // Lives until the function returns, so it covers the objects restored while the arguments are
    // read below.
    const WireSenderScope scope(sender);
    std::vector<bool> byReference;
    // A bad flag does not fail the call: an entry that is no integer counts as by value, and if
    // the walk stops early the flags collected so far still apply.
    static_cast<void>(forEachItem(*record, kReferenceArgumentsName, [&](std::int32_t, CmVariant& flag) {
        byReference.push_back(flag.getKind() == CmVariant::kInteger && flag.getInt() != 0);
        return true;
    }));
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(int32OrZero(*messageSet, "dispatchID"));
    message->setFlags(int32OrZero(*messageSet, "flags"));
    // The connection's ID goes in as it is, even when empty. The fallback to the local node serves
    // only the scope and the lookup of references.
    message->setSenderNodeID(connectionNodeID);
    // "Args" that is there must be a list (an empty array leaves no member at all).
    if (record->contains(kArgumentsName) && record->getListCount(kArgumentsName) == 0)
        return false;
    const bool readable = forEachItem(*record, kArgumentsName, [&](std::int32_t index, CmVariant& item) {
        IPtr<CmVariant> argument = readArgument(item, sender);
        if (!argument)
            return false;
        const auto position = static_cast<std::size_t>(index);
        // The bounds test allows for a short flag list: with three arguments and flags 1, 0 the
        // first goes by reference, the second and third by value.
        message->addArgument(argument.take(), position < byReference.size() && byReference[position]);
        return true;
    });
    if (!readable)
        return false;

    // The first write to the caller's data. Everything that can make the call unreadable has to
    // stay above this point, or a false return would leave the data half changed.
    call.sender.assign(connectionNodeID);
    call.messageID = messageID;
    call.messageAttributes = messageSet;
    call.referenceAttributes = referenceSet;
    call.targetNode = target.nodeID;
    call.targetObject = target.objectID;
    call.targetName = std::move(target.name);
    call.targetTypeInfo = std::move(target.typeInfo);
    call.message = std::move(message);
    // Clears a target left from an earlier use of the same CallData, which would not belong to
    // this call.
    call.target = nullptr;
    return true;
}

IPtr<Remote::JSON::Attributes> Remote::makeCallRecord(
    std::int32_t messageID, const Reference& target, DispatchMessage& message)
{
    auto record = makeObject<JSON::Attributes>();
    LocalNode* node = LocalNode::instance();
    char sender[FUID::kPlainTextSize] = {};
    idText(node ? FUID(node->getNodeID()) : FUID(), sender);
    auto messageSet = makeObject<JSON::Attributes>();
    // The chain stops at the first member that fails. storeAttributes has to come before
    // messageSet.take(), which gives the pointer away.
    if (!record->setInt(kMessageIdName, messageID) || !record->setString(kSenderName, sender, true)
        || !record->setObject(kReferenceName,
            makeObject<JSRef>(target.getNodeID(), target.getObjectID(), target.getName().c_str(), nullptr).take(),
            Ownership::Adopt)
        || !message.storeAttributes(*messageSet)
        || !record->setObject(kMessageName, messageSet.take(), Ownership::Adopt))
        return nullptr;

    auto arguments = makeObject<CmLinkedList>();
    arguments->setOwnership(Ownership::Adopt);
    auto byReference = makeObject<CmLinkedList>();
    byReference->setOwnership(Ownership::Adopt);
    // The two lists run in parallel: flag n belongs to argument n, so each round adds one entry to
    // both or gives up the whole record.
    for (std::int32_t index = 0; index < message.countArguments(); ++index) {
        CmVariant* value = message.getArgumentForUpdate(index);
        CmObject* object = value ? value->getObject() : nullptr;
        // Remote objects are tested first and go out as references, not as their contents. A
        // CmString is unwrapped to plain text, the reverse of textValue. Other values are passed
        // on as they are, and a missing one becomes an empty variant so that later arguments keep
        // their positions.
        IPtr<CmObject> wire;
        if (auto* remote = castObject<Object>(object))
            wire = makeObject<JSRef>(remote->getReference());
        else if (auto* reference = castObject<Reference>(object))
            wire = makeObject<JSRef>(*reference);
        else if (auto* text = castObject<CmString>(object))
            wire = text->isWide() ? makeObject<CmVariant>(text->text16(), true)
                                  : makeObject<CmVariant>(text->text8(), true);
        else if (value)
            wire = IPtr<CmObject>(value);
        else
            wire = makeObject<CmVariant>();
        // Items are added through get() and released with take() only after the list has accepted
        // them, so after a failed add the local pointer still holds its reference.
        auto flag = makeObject<CmVariant>(std::int64_t { message.isByReference(index) ? 1 : 0 });
        // A call that lost an argument on the way would run with the wrong ones: none is sent.
        if (!arguments->add(wire.get()))
            return nullptr;
        static_cast<void>(wire.take()); // the list adopted it
        if (!byReference->add(flag.get()))
            return nullptr;
        static_cast<void>(flag.take());
    }
    if (!record->setObject(kArgumentsName, arguments.take(), Ownership::Adopt)
        || !record->setObject(kReferenceArgumentsName, byReference.take(), Ownership::Adopt))
        return nullptr;
    return record;
}

IPtr<Remote::JSON::Attributes> Remote::makeReplyRecord(std::int32_t messageID, CmVariant& returnValue)
{
    auto record = makeObject<JSON::Attributes>();
    // Tested before the general case, because a variant that holds a remote object is not empty
    // either and would otherwise be written as an ordinary value.
    if (auto* remote = castObject<Object>(returnValue.getObject())) {
        if (!record->setObject(
                kReturnValueWritten, makeObject<Reference>(remote->getReference()).take(), Ownership::Adopt))
            return nullptr;
    } else if (!returnValue.isEmpty()) {
        AttributeVariant tagged = returnValue.toNewTaggedValue();
        static_cast<void>(record->setValue(kReturnValueWritten, tagged)); // a null object leaves it out
    }
    // The ID goes in after the value. Unlike a value that is left out, an ID that cannot be set
    // gives up the whole reply.
    if (!record->setInt(kMessageIdName, messageID))
        return nullptr;
    return record;
}

bool Remote::readReplyRecord(FAttributes* record, const FUID& connectionNodeID, ReplyData& reply)
{
    // A call with a bad "Mid" goes on with 0, but a reply is refused, since the ID is what ties it
    // to the call it answers.
    std::int32_t messageID = 0;
    if (!record || !readInt32(*record, kMessageIdName, messageID))
        return false;
    const FUID sender = senderOrLocal(connectionNodeID);
    const WireSenderScope scope(sender);
    reply.messageID = messageID;
    // Assigned even when null, so a value from an earlier use of the same ReplyData does not
    // remain.
    reply.returnValue = readReturnValue(*record, sender);
    return true;
}
