#pragma once

#include <functional>
#include <memory>
#include <string>

struct OVDocumentError;
class OVSyncManager;
class OVSyncProject;

// How the sync manager makes outside projects. The connectors lie on a floor above the sync
// engine, so the program installs their factories at start-up and tests install fakes. A
// factory that cannot make a project returns null with the reason in the record.
struct OVSyncProjectFactories {
    // The library of the Ulysses application; opened afterwards by the manager.
    std::function<std::unique_ptr<OVSyncProject>(OVSyncManager* manager, OVDocumentError& error)> ulysses;
    // A Scrivener project package at the path, already opened.
    std::function<std::unique_ptr<OVSyncProject>(OVSyncManager* manager, const std::string& path,
                                                 OVDocumentError& error)>
        scrivener;
};

// The installed factories; both empty until something installs them.
OVSyncProjectFactories& SyncProjectFactories();
