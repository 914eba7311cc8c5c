/*
 * Holds the program's single set of factories, built on first use.
 */
#include "sync/OVSyncProjectFactories.h"

OVSyncProjectFactories& SyncProjectFactories()
{
    static OVSyncProjectFactories factories;
    return factories;
}
