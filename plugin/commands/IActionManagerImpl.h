#pragma once

#include "core/base/IPtr.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IHostClasses;
class IHostCommandManager;

namespace RemoteVUX {

// The command list clients create through the remote factory: the host command manager's
// categories and commands with their titles, a text search over all commands, and execution by
// category and command name. Results are new containers (holding their elements) and texts the
// caller owns; records copy the host's texts at once.
//
// An unknown category name never reaches the host as an index: getActions answers an empty
// container and getCategoryTitle null. A search text is used up to its first kMaxSearchUnits code
// units.
//
// Without a host command manager every method answers null and execution does nothing.
//
// Threads: any worker; several callers at once (nothing is kept between calls but the manager).
class IActionManagerImpl : public Remote::Object, public Remote::SkeletonOf<IActionManager> {
    DECLARE_CMOBJECT_CLASS(IActionManagerImpl, Remote::Object, "IActionManagerImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    static constexpr std::int32_t kMaxSearchUnits = 256;
    static constexpr std::int32_t kInitialCapacity = 10;

    // The class maker is borrowed and may be null.
    explicit IActionManagerImpl(IHostClasses* classes);
    ~IActionManagerImpl() override;

    // --- IActionManager.
    void executeAction(CmString* category, CmString* action) override;
    CmContainer* getTitles(CmString* category, CmString* action) override;
    CmString* getCategoryTitle(CmString* category) override;
    CmContainer* getCategories() override;
    CmContainer* getActions(CmString* category) override;
    CmContainer* findActions(CmString* search, std::int64_t unused) override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    [[nodiscard]] bool hasCommandManager() const { return bool(m_manager); }

    // The edit distance of two texts (insertions, deletions and substitutions of one code unit
    // each), in two rows of the shorter text's length.
    [[nodiscard]] static std::size_t editDistance(const std::u16string& first, const std::u16string& second);
    // "&quot" (case-sensitive) replaced by a double quote.
    [[nodiscard]] static std::string unquote(std::string text);

private:
    [[nodiscard]] std::string categoryName(std::int32_t category);
    [[nodiscard]] std::u16string categoryTitle(std::int32_t category);
    [[nodiscard]] std::string commandName(std::int32_t category, std::int32_t command);
    [[nodiscard]] std::u16string commandTitle(std::int32_t category, std::int32_t command);
    // The commands of a known category into the container.
    void addActions(CmContainer& into, std::int32_t category, const std::string& name);

    IPtr<IHostCommandManager> m_manager;
};

} // namespace RemoteVUX
