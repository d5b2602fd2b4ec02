#pragma once

#include "services/components/IPluginFactory3.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The plug-in's factory: describes the module and the classes it offers, and makes their
// instances. One per process while someone holds it (GetPluginFactory hands out the same one).
//
// Threads: the reference count from any thread; every other operation from one caller at a time
// (the host's main thread).
class CPluginFactory final : public IPluginFactory3 {
public:
    // A class's create function: a new object with one reference for the caller, or null.
    using CreateFunction = FUnknown* (*)(void* userData);

    // The factory with one reference for the caller (the process's factory is set by the caller).
    explicit CPluginFactory(const PluginFactoryInfo& info);
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    // A copy of the factory record; kResultOk (a null record is left alone).
    [[nodiscard]] ResultCode getFactoryInfo(PluginFactoryInfo* info) override;
    [[nodiscard]] std::int32_t countClasses() override;
    // The basic form: kInvalidArgument for an index out of range or a null record; a class
    // registered in 16-bit form only gives a zeroed basic form and kResultFalse.
    [[nodiscard]] ResultCode getClassInfo(std::int32_t index, PluginClassInfo* info) override;
    // The first class of that ID, queried for the interface: kResultOk and the interface in
    // *object, or kNoInterface and null (no such class, no object, or no such interface; the new
    // object is then released, which deletes it).
    [[nodiscard]] ResultCode createInstance(const TUID& classId, const TUID& interfaceId, void** object) override;
    // The whole 8-bit record, with getClassInfo's failures.
    [[nodiscard]] ResultCode getClassInfo2(std::int32_t index, PluginClassInfo* info) override;
    // The 16-bit record: kInvalidArgument for an index out of range or a null record.
    [[nodiscard]] ResultCode getClassInfoUnicode(std::int32_t index, PluginClassInfoUnicode* info) override;
    // The host's context is accepted and not kept. kResultOk.
    ResultCode setHostContext(FUnknown* context) override;

    // Registration: false for a null record or function, or when the table cannot grow (the table
    // then stays as it was). The 16-bit form of an 8-bit record is derived from it.
    [[nodiscard]] bool registerClass(const PluginClassInfo* info, CreateFunction create, void* userData);
    // The basic form (PluginClassInfo::kBasicSizeBytes), the rest of the record zero.
    [[nodiscard]] bool registerBasicClass(const PluginClassInfo* info, CreateFunction create, void* userData);
    // The 16-bit form only.
    [[nodiscard]] bool registerUnicodeClass(const PluginClassInfoUnicode* info, CreateFunction create, void* userData);
    [[nodiscard]] bool isClassRegistered(const TUID& classId) const;
    void removeAllClasses();

    // How many entries the table grows by.
    static constexpr std::size_t kGrowBy = 10;

private:
    struct ClassEntry {
        PluginClassInfo info;
        PluginClassInfoUnicode unicodeInfo;
        CreateFunction create;
        void* userData;
        bool unicodeOnly;
    };

    ~CPluginFactory();
    [[nodiscard]] bool addEntry(const ClassEntry& entry);
    [[nodiscard]] const ClassEntry* entryAt(std::int32_t index) const;

    std::atomic<std::int32_t> m_refCount { 1 };
    PluginFactoryInfo m_info;
    std::vector<ClassEntry> m_classes;
};
