#pragma once

#include "core/base/FUID.h"
#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "files/paths/FNPath.h"
#include "objects/CmObject.h"
#include "objects/IComponentSource.h"

#include <atomic>
#include <cstdint>
#include <string>

// One component class the registry knows: its category, name, class ID, cardinality and how an
// instance is made. This base makes instances with a create function (classes built into the
// plug-in); subclasses make them otherwise (compiled-in interfaces, classes of component modules)
// by overriding createInstance and createUnknown.
//
// Reference counted; the registry's category list holds the reference it was added with.
//
// Threads: the fields are set up by one thread before the description is added to the registry and
// are read-only afterwards, except the available flag and the registration number, which any
// thread may read and set. Text pointers handed out stay valid while the description lives.
class FComponentDescription : public CmObject {
    DECLARE_CMOBJECT_CLASS(FComponentDescription, CmObject, "FComponentDescription")

    using CreateFunction = IComponentSource::CreateFunction;

    static constexpr std::int32_t kManyInstances = 0x7FFFFFFF;
    static constexpr std::uint32_t kNoRegistrationNumber = 0xFFFFFFFF;
    // What getVendor, getUrl and getEmail answer for classes built into the plug-in.
    static constexpr const char16_t* kBuiltInVendor = u"Tressvale";
    static constexpr const char16_t* kBuiltInUrl = u"https://www.tressvale.com";
    static constexpr const char16_t* kBuiltInEmail = u"support@tressvale.com";

    // Null texts are empty; a null create function makes no instance; available, no number yet.
    FComponentDescription(
        const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID& classId);

    // The name as UTF-16 text and as 8-bit text in the system code page; both forms are kept, so
    // neither pointer is disturbed by asking for the other.
    [[nodiscard]] const char16_t* getName() const { return m_name.c_str(); }
    [[nodiscard]] const char* getName8() const { return m_name8.c_str(); }
    void setName(const char* name);
    void setName(const char16_t* name);
    [[nodiscard]] const char* getCategory() const { return m_category.c_str(); }
    [[nodiscard]] const FUID& getClassID() const { return m_classId; }
    [[nodiscard]] std::int32_t getCardinality() const { return m_cardinality; }
    [[nodiscard]] std::uint32_t getClassFlags() const { return m_classFlags; }
    [[nodiscard]] const char* getSubCategories() const { return m_subCategories.c_str(); }
    [[nodiscard]] const char16_t* getVersion() const { return m_version.c_str(); }
    [[nodiscard]] const char16_t* getSdkVersion() const { return m_sdkVersion.c_str(); }
    // The folder of the class's module below the folder it was found in; empty for built-in ones.
    [[nodiscard]] const char16_t* getSubFolder() const { return m_subFolder.c_str(); }
    void setSubFolder(const char16_t* subFolder);

    // The maker's name, web address and e-mail address.
    [[nodiscard]] virtual const char16_t* getVendor() const;
    [[nodiscard]] virtual const char16_t* getUrl() const;
    [[nodiscard]] virtual const char16_t* getEmail() const;
    // The path of the module that provides the class, a new path for the caller: for built-in
    // classes the plug-in bundle's file inside its Contents folder.
    [[nodiscard]] virtual IPtr<FNPath> getModulePath() const;
    // The last component of getModulePath, UTF-16.
    [[nodiscard]] virtual String getModuleName() const;

    // A new instance, adopted, or empty. Here: the create function with (context, this); an
    // instance made sets the available flag.
    [[nodiscard]] virtual IPtr<FUnknown> createInstance(FUnknown* context);
    // A new instance as a plain interface (wrapped false) or held by a CmDelegatingUnknown (wrapped
    // true), adopted, or empty. Here: createInstance without context, whatever wrapped says.
    [[nodiscard]] virtual IPtr<FUnknown> createUnknown(bool wrapped);

    // False once a service of the class failed to start; true again after an instance was made.
    [[nodiscard]] bool isAvailable() const { return m_available.load(); }
    void setAvailable(bool available) { m_available.store(available); }

    // The first call takes the next number of a process-wide count starting at 1 and keeps it.
    [[nodiscard]] std::uint32_t getRegistrationNumber();
    // The kept number, kNoRegistrationNumber until getRegistrationNumber was first called.
    [[nodiscard]] std::uint32_t peekRegistrationNumber() const { return m_registrationNumber.load(); }

    // By category, then name, both case-sensitive: -1, 0 or 1. Against an object that is not a
    // description, the base order.
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // A new description with the same fields, flag and number.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    FComponentDescription(const FComponentDescription& other);

    void setClassFlags(std::uint32_t flags) { m_classFlags = flags; }
    void setSubCategories(const char* subCategories);
    void setVersion(const char16_t* version);
    void setSdkVersion(const char16_t* sdkVersion);

private:
    std::uint32_t m_classFlags = 0;
    std::string m_subCategories;
    std::u16string m_version;
    std::u16string m_sdkVersion;
    std::u16string m_subFolder;
    CreateFunction m_create;
    std::int32_t m_cardinality;
    std::u16string m_name;
    std::string m_name8;
    std::string m_category;
    FUID m_classId;
    std::atomic<std::uint32_t> m_registrationNumber { kNoRegistrationNumber };
    std::atomic<bool> m_available { true };
};
