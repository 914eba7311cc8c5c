#pragma once

// Stand-in browser view for tests without a display: records what native code asks of the
// page (URLs, scripts, window calls) and lets a test play the page's part by injecting bridge
// messages and view events. Never used by the program itself.

#include <string>
#include <vector>

#include "host/BrowserView.h"

class FakeBrowserView : public BrowserView {
public:
    explicit FakeBrowserView(BrowserViewClient& client);

    int GetIdentifier() const override { return identifier; }
    GtkWidget* GetNativeWindow() const override { return nullptr; }
    void LoadUrl(const std::string& url) override { loadedUrls.push_back(url); }
    void RunScript(const std::string& script) override { scripts.push_back(script); }
    // Kept apart, and in scripts as the script it stands for: one ordered record of what reached
    // the page.
    void CallFunction(const PageCall& call) override
    {
        calls.push_back(call);
        scripts.push_back(call.Script());
    }
    void ExecuteEditingCommand(EditingCommand command) override { editingCommands.push_back(command); }
    void Focus() override { ++focusCount; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void SetTitle(const std::string& value) override { title = value; }
    // Plays a page that agrees to close: DoClose, then OnClosed unless the client kept it open.
    void TryClose() override;
    void SetNavigationPolicy(NavigationPolicy value) override { policy = std::move(value); }
    void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files) override { localFiles = std::move(files); }

    // The page's side.
    void InjectCreated() { client.OnCreated(*this); }
    void InjectLoadFinished(const std::string& url) { client.OnLoadFinished(*this, url); }
    void InjectLoadFailed(const std::string& url, const std::string& error) { client.OnLoadFailed(*this, url, error); }
    void InjectWebProcessTerminated() { client.OnWebProcessTerminated(*this); }
    void InjectMessage(const std::string& name, const ListValue& arguments)
    {
        client.OnMessage(*this, name, arguments);
    }
    // A message as the page's bridge script posts it (the arguments' JSON text); false, and no
    // message, when the text does not decode.
    bool InjectMessageText(const std::string& name, const std::string& argumentsJson);
    // Whether the current policy lets the URL load (the default: the application origin only).
    bool WouldNavigate(const std::string& url) const { return policy && policy(url); }

    std::shared_ptr<const LocalFileAllowList> localFiles;
    std::vector<std::string> loadedUrls;
    std::vector<std::string> scripts;
    std::vector<PageCall> calls;
    std::vector<EditingCommand> editingCommands;
    std::string title;
    bool visible = false;
    int focusCount = 0;
    bool closed = false;

private:
    BrowserViewClient& client;
    int identifier;
    NavigationPolicy policy;
};
