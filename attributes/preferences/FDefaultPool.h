#pragma once

#include "attributes/FAttributes.h"
#include "attributes/preferences/FDefaults.h"
#include "files/settings/IDefaultPool3.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Preference groups by exact name ("G" and "g" are two groups), made on demand, asked of
// loadGroup when the pool does not hold them, remembered as removed on request, and stored as a
// whole into an attribute set and back. Components use it through IDefaultPool3 (one view for the
// three pool interfaces). Groups handed out are borrowed: valid until removed, replaced or the
// pool goes.
//
// A group is asked for with a version: a group held (or loaded) with another version is dropped
// and an empty one of the asked version takes its place.
//
// Stored form: a sub-list "Entries" with the stored form of each group holding values (in name
// order), then, with auto-savers, a nested set "AutoSavers" holding one set per auto-saver under
// its class name.
//
// Threads: any thread. One lock guards the groups and each value call, since the component
// registry may first read its flags from a server's worker; a group handed out by getGroup is the
// caller's to use on one thread. Auto-savers are called without the lock, on the main thread.
class FDefaultPool : public CmObject, public IDefaultPool3 {
    DECLARE_CMOBJECT_CLASS(FDefaultPool, CmObject, "FDefaultPool")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    FDefaultPool() = default;
    ~FDefaultPool() override;
    FDefaultPool(const FDefaultPool&) = delete;
    FDefaultPool& operator=(const FDefaultPool&) = delete;

    // The three pool IDs give the IDefaultPool3 view.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // The group of the name and version: held, else loaded, else (with create) made; null for a
    // null or empty name, a closed pool, or without create when there is none.
    [[nodiscard]] FDefaults* getGroup(const char* name, std::int32_t version, bool create);
    // Drops the group and remembers the name as removed: it is not loaded again, and a pool that
    // writes files deletes its file. Making the group anew forgets the removal.
    void removeGroup(const char* name);
    [[nodiscard]] bool isRemoved(const char* name) const;

    // With a version; the object's reference is taken over.
    bool setObject(const char* group, const char* key, CmObject* object, std::int32_t version);
    [[nodiscard]] CmObject* getObject(const char* group, const char* key, const char* className, std::int32_t version);
    bool setInt64(const char* group, const char* key, std::int64_t value);
    [[nodiscard]] bool getInt64(const char* group, const char* key, std::int64_t* value);

    // Objects whose state is stored and restored with the pool's (not held: each must leave the
    // pool's life before it goes, or the pool be closed).
    void addAutoSaver(CmObject* object) { m_autoSavers.push_back(object); }
    // Each auto-saver restores itself from the nested set of the states named by its class name.
    void restoreAutoSavers(FAttributes& states) const;
    // Empties the pool for good: no group is found or made afterwards.
    void close();

    // A group the pool does not hold, with one reference for the caller; none here.
    [[nodiscard]] virtual IPtr<FDefaults> loadGroup(const char* name);

    // --- IDefaultPool3: version 0, the group made when missing.
    bool setInt(const char* group, const char* key, std::int32_t value) override;
    bool getInt(const char* group, const char* key, std::int32_t* value) override;
    bool setFloat(const char* group, const char* key, double value) override;
    bool getFloat(const char* group, const char* key, double* value) override;
    bool setString(const char* group, const char* key, const char* text) override;
    const char* getString(const char* group, const char* key) override;
    // A library object is stored as one, any other interface as an interface; the caller's
    // reference is taken over; null removes the value.
    bool setObject(const char* group, const char* key, FUnknown* object) override;
    FUnknown* getObject(const char* group, const char* key) override;
    bool setWideString(const char* group, const char* key, const char16_t* text) override;
    const char16_t* getWideString(const char* group, const char* key) override;
    bool setWideStringAlt(const char* group, const char* key, const char16_t* text) override;
    const char16_t* getWideStringAlt(const char* group, const char* key) override;

    // --- CmObject.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Replaces every group by the stored ones (a later group of a name replaces an earlier one)
    // and keeps the stored auto-saver states for the owner to hand out; true.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // A pool sharing the groups and auto-saver states, with copies of the lists and flags.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    using GroupMap = std::map<std::string, IPtr<FDefaults>>;

    [[nodiscard]] const GroupMap& groups() const { return m_groups; }
    [[nodiscard]] const std::vector<std::string>& removedNames() const { return m_removedNames; }
    [[nodiscard]] const std::vector<CmObject*>& autoSavers() const { return m_autoSavers; }
    [[nodiscard]] FAttributes* autoSaverStates() const { return m_autoSaverStates.get(); }
    void setAutoSaverStates(FAttributes* states) { m_autoSaverStates = states; }
    void blockLoading() { m_loadBlocked = true; }
    // The auto-savers' states in a new set, one nested set per class name; empty without any.
    [[nodiscard]] IPtr<FAttributes> storeAutoSavers() const;
    void copyStateTo(FDefaultPool& copy) const;
    // Held while the groups are walked; the value calls take it themselves.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockGroups() const { return std::unique_lock(m_mutex); }

private:
    mutable std::recursive_mutex m_mutex;
    GroupMap m_groups;
    std::vector<CmObject*> m_autoSavers;
    std::vector<std::string> m_removedNames;
    IPtr<FAttributes> m_autoSaverStates;
    bool m_closed = false;
    bool m_loadBlocked = false;
};
