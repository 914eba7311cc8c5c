/*
 * Builds a page call's script form and gives the view events defaults that do nothing, so a client
 * overrides only those it needs.
 */
#include "host/BrowserView.h"

std::string PageCall::Script() const
{
    // Function "f", text "QUJD" and the default closing give f('QUJD');
    return function + "('" + text + "'" + closing;
}

void BrowserViewClient::OnCreated(BrowserView&) {}

void BrowserViewClient::OnLoadFinished(BrowserView&, const std::string&) {}

void BrowserViewClient::OnLoadFailed(BrowserView&, const std::string&, const std::string&) {}

void BrowserViewClient::OnMessage(BrowserView&, const std::string&, const ListValue&) {}

bool BrowserViewClient::DoClose(BrowserView&)
{
    return false;
}

void BrowserViewClient::OnClosed(BrowserView&) {}

void BrowserViewClient::OnWebProcessTerminated(BrowserView&) {}
