/*
 * Runs the close handshake and decodes injected argument text, reporting both to the client
 * synchronously, within the call.
 */
#include "host/FakeBrowserView.h"

#include "host/BridgeArguments.h"
#include "host/OVWKApplication.h"
#include "host/SchemeRouter.h"

namespace {

// Apart from the WebKit views' numbers, so a fake's id never names a real view.
int gNextFakeIdentifier = 1000000;

}  // namespace

FakeBrowserView::FakeBrowserView(BrowserViewClient& client)
    : client(client),
      identifier(gNextFakeIdentifier++),
      policy([](const std::string& url) { return !OVWKApplication::OnBeforeNavigation(url); })
{
}

void FakeBrowserView::TryClose()
{
    // Once closed, a further call neither asks the client nor reports again.
    if (closed || client.DoClose(*this))
        return;
    // Both flags are set before OnClosed because the client may delete the view there; nothing may
    // touch members afterwards.
    closed = true;
    visible = false;
    client.OnClosed(*this);
}

bool FakeBrowserView::InjectMessageText(const std::string& name, const std::string& argumentsJson)
{
    ListValue arguments;
    if (!DecodeBridgeArguments(argumentsJson, arguments))
        return false;
    client.OnMessage(*this, name, arguments);
    return true;
}
