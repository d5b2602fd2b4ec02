#pragma once

#include "core/base/FUnknown.h"

// What the test bundles and the tests that load them agree on. The bundles are built like
// modules from elsewhere: from these headers only, linked to nothing of the system.
namespace TestBundle {

// The category and the two classes every test bundle offers.
inline constexpr const char* kCategory = "Test Component";
inline constexpr const char* kFirstName = "Test Component A";
inline constexpr const char* kSecondName = "Test Component B";
inline constexpr FUID kFirstClassId { 0x4BF1D8E1, 0xCBB0411C, 0xAD290747, 0x346A8E33 };
inline constexpr FUID kSecondClassId { 0x6B96FDC7, 0x87AF400C, 0x9B06C6F3, 0x3573088D };
// The factory's maker; the first class names no vendor of its own, the second does.
inline constexpr const char* kFactoryVendor = "Tressvale Test Works";
inline constexpr const char* kFactoryUrl = "https://example.invalid/test-works";
inline constexpr const char* kFactoryEmail = "modules@example.invalid";
inline constexpr const char* kSecondVendor = "Second Vendor";
inline constexpr const char* kVersion = "1.0.0";

// The environment variable that names the file each bundle appends its calls to, one line each:
// "<bundle name> entry", "exit", "factory", "context answers" (the host context answered
// kHostProbeIid) or "context silent", "create <class letter>", "destroy <class letter>".
inline constexpr const char* kLogVariable = "TEST_BUNDLE_LOG";

// What a test's host context answers, so a bundle can show that its context reaches the host.
inline constexpr FUID kHostProbeIid { 0x3433E4CC, 0x65AF4C74, 0xA7956B07, 0xA94005C3 };

// Answered by every instance a test bundle makes.
class ITestComponent : public FUnknown {
public:
    static constexpr FUID iid { 0x1353031E, 0xEDC14411, 0x8C34D6E6, 0x8663FF88 };

    // The host context the factory held when it made the instance (borrowed).
    virtual FUnknown* getHostContext() = 0;
    // 'A' or 'B'.
    virtual char getClassLetter() = 0;

protected:
    ~ITestComponent() = default;
};

} // namespace TestBundle
