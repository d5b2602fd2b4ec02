#pragma once

#include "files/environment/ApplicationFolders.h"
#include "files/environment/IAlertDialog.h"
#include "files/environment/ICommandManager.h"
#include "files/environment/IEventQueue.h"
#include "files/environment/IPathBrowser.h"
#include "files/environment/IWaitStatus.h"
#include "files/environment/NoAlertDialog.h"
#include "files/environment/NoCommandManager.h"
#include "files/environment/NoEventQueue.h"
#include "files/environment/NoPathBrowser.h"
#include "files/environment/NoWaitStatus.h"
#include "files/environment/ProductInfo.h"
#include "files/environment/detail/ServiceSlot.h"

#include <memory>

// What the system knows of the application it runs in: the product texts, the application's
// folders, and the user-interface services a host may install. Every service starts as a
// do-nothing object, so library code can always call it; a host with a user interface replaces
// them.
//
// Threads: the process's environment is a process object (core/base/Singleton.h): made on first
// use, safely from any thread, and deleted when the module unloads. The fields are not locked: services and product
// texts are set on the main thread during start-up and read afterwards. Services returned are borrowed: valid until
// they are replaced.
class ApplicationEnvironment {
public:
    // The process's environment.
    [[nodiscard]] static ApplicationEnvironment& instance();

    // A separate environment with the defaults; the process uses instance().
    ApplicationEnvironment();
    ApplicationEnvironment(const ApplicationEnvironment&) = delete;
    ApplicationEnvironment& operator=(const ApplicationEnvironment&) = delete;

    // "Uninitialized", "Uninitialized", empty, empty, "Tressvale" until setProductInfo.
    [[nodiscard]] const ProductInfo& getProductInfo() const { return m_productInfo; }
    [[nodiscard]] const ApplicationFolders& getFolders() const { return m_folders; }

    // Takes effect only while the product name is still "Uninitialized" (the first call): copies
    // the texts (the product name as 16-bit text), keeps the application name and finds the
    // application folders from the module's bundle. Later calls change nothing.
    void setProductInfo(const ProductInfo& productInfo, const String& applicationName);
    // Points the preferences folder elsewhere: an embedding application's own choice, or a test's
    // private folder. A first setProductInfo afterwards finds the folders anew.
    void setPreferencesFolder(const FNPath& folder) { m_folders.applicationPreferences.assign(folder); }
    // Replaces the fourth product text, at any time.
    void setFourthProductText(const String& text);

    [[nodiscard]] UI::IWaitStatus* getWaitStatus() const { return m_waitStatus.get(); }
    [[nodiscard]] IEventQueue* getEventQueue() const { return m_eventQueue.get(); }
    [[nodiscard]] ICommandManager* getCommandManager() const { return m_commandManager.get(); }
    [[nodiscard]] Alert::IDialog* getAlertDialog() const { return m_alertDialog.get(); }
    [[nodiscard]] PathBrowser::IDialog* getPathBrowser() const { return m_pathBrowser.get(); }

    // The environment keeps its own reference to the service and releases the one it replaces;
    // the service already installed changes nothing; null installs a new do-nothing service.
    void setWaitStatus(UI::IWaitStatus* service) { m_waitStatus.set(service); }
    void setEventQueue(IEventQueue* service) { m_eventQueue.set(service); }
    void setCommandManager(ICommandManager* service) { m_commandManager.set(service); }
    void setAlertDialog(Alert::IDialog* service) { m_alertDialog.set(service); }
    void setPathBrowser(PathBrowser::IDialog* service) { m_pathBrowser.set(service); }

    // The event queue's answer.
    [[nodiscard]] bool processEvents() { return m_eventQueue.get()->processEvents(); }

    // One further service that the host and the application share; nothing by default.
    [[nodiscard]] const std::shared_ptr<void>& getSharedService() const { return m_sharedService; }
    void setSharedService(std::shared_ptr<void> service) { m_sharedService = std::move(service); }

private:
    ProductInfo m_productInfo;
    ApplicationFolders m_folders;
    Files::detail::ServiceSlot<UI::IWaitStatus, UI::NoWaitStatus> m_waitStatus;
    Files::detail::ServiceSlot<IEventQueue, NoEventQueue> m_eventQueue;
    Files::detail::ServiceSlot<ICommandManager, NoCommandManager> m_commandManager;
    Files::detail::ServiceSlot<Alert::IDialog, Alert::NoDialog> m_alertDialog;
    Files::detail::ServiceSlot<PathBrowser::IDialog, PathBrowser::NoDialog> m_pathBrowser;
    std::shared_ptr<void> m_sharedService;
};
