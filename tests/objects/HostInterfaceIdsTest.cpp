/*
 * Pins interface ids to fixed digits, so that a mistyped or swapped id fails here instead of
 * making a query for that interface go unanswered. Six ids are read from their interface classes
 * and eleven from the HostInterfaceIds table, and digitsOf turns each into comparable text.
 * IPluginBase is checked differently, by comparing its class id with the table and with the other
 * ids.
 */
#include "objects/HostInterfaceIds.h"

#include "core/base/IUpdateHandler.h"
#include "objects/IComparer.h"
#include "objects/IDynamicLibrary.h"
#include "objects/IList.h"
#include "objects/IMemoryAllocator.h"
#include "objects/IPluginBase.h"
#include "objects/IRational.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer has the size FUID names for its plain form, which is hexadecimal digits without
// braces or dashes. Returning a std::string makes the comparisons look at the characters, not at
// pointers.
std::string digitsOf(const FUID& id)
{
    char text[FUID::kPlainTextSize];
    id.toString(text);
    return text;
}

} // namespace

TEST(HostInterfaceIds, EveryIdHasItsPublishedDigits)
{
    const struct {
        const char* name;
        // The row refers to the id itself, so the check reads the object that the program uses.
        const FUID& id;
        const char* digits;
    } cases[] = {
        { "IComparer", IComparer::iid, "0407EB0437134E289A8234AB4877B109" },
        { "IList", IList::iid, "8E8562D867F54576817561CFC2B134E3" },
        { "IMemoryAllocator", IMemoryAllocator::iid, "306627A694D04879828E0215647EA9A3" },
        { "IDynamicLibrary", IDynamicLibrary::iid, "77A13DE65D2A46539C0E58C1E1102A6A" },
        { "IUpdateHandler", IUpdateHandler::iid, "F5246D5686544D60B026AFB57B697B37" },
        { "IRational", IRational::iid, "94F7B7B96A4B4DC6BB2BEF487D9EEF7D" },
        { "IBStream", HostInterfaceIds::IBStream, "C3BF6EA2309947529B6BF9901EE33E9B" },
        { "IParameter", HostInterfaceIds::IParameter, "A009BE6EDD754DCAB927D8C84A9E5AB5" },
        { "IValue", HostInterfaceIds::IValue, "2E61B9C2AB2F47C99CFB458BDB6E4E1F" },
        { "IValue2", HostInterfaceIds::IValue2, "F9EAE1EF63734416856041B38BF8BB15" },
        { "IStringRepresentationTarget", HostInterfaceIds::IStringRepresentationTarget,
            "12DEC1ED2E634D77976DD55B472A38FF" },
        { "IFloatValue", HostInterfaceIds::IFloatValue, "5FAA79E61AD74E6083C7F1E38AEB62CA" },
        { "IStringList", HostInterfaceIds::IStringList, "D96D547FA0C44C71B62932490B911ACD" },
        { "IValueEditListener", HostInterfaceIds::IValueEditListener, "FD4E5827C8984306B49DF0B78A80AF22" },
        { "IValueTransformTarget", HostInterfaceIds::IValueTransformTarget, "ACA107D0C45E49F8A7D3B51BAB303194" },
        { "IMessageReceiver", HostInterfaceIds::IMessageReceiver, "470821856D5D4217928DE11DB0418A03" },
        { "IConsole", HostInterfaceIds::IConsole, "D2AA03D238EA4B559227188471F765D7" },
    };
    // A mismatch does not stop the loop, so one run names every wrong id.
    for (const auto& c : cases)
        EXPECT_EQ(digitsOf(c.id), c.digits) << c.name;
}

TEST(HostInterfaceIds, ThePluginBaseInterfaceTakesItsIdFromTheTable)
{
    // Equality alone would also hold if both ids were left unset, hence the validity check that
    // follows.
    EXPECT_EQ(IPluginBase::iid, HostInterfaceIds::IPluginBase);
    EXPECT_TRUE(IPluginBase::iid.isValid());
    // These are FUnknown and the same eleven table ids as above. Comparing against them catches an
    // IPluginBase entry that was copied from a neighbour, which the equality check would not
    // notice.
    const FUID others[] = { FUnknown::iid, HostInterfaceIds::IBStream, HostInterfaceIds::IParameter,
        HostInterfaceIds::IValue, HostInterfaceIds::IValue2, HostInterfaceIds::IStringRepresentationTarget,
        HostInterfaceIds::IFloatValue, HostInterfaceIds::IStringList, HostInterfaceIds::IValueEditListener,
        HostInterfaceIds::IValueTransformTarget, HostInterfaceIds::IMessageReceiver, HostInterfaceIds::IConsole };
    for (const FUID& other : others)
        EXPECT_NE(IPluginBase::iid, other) << digitsOf(other);
}
