// Smaller operations of the net driver and its connections: registering an accepted client,
// struct replication layouts, the voice mute test over child connections, the changed-property
// tracker's active flags and the "NET" console command that routes text to the drivers.
#include "Engine/NetDriver.h"

#include "Engine/NetConnection.h"
#include "Net/RepLayout.h"
#include "UObject/ScriptStruct.h"

void UNetDriver::RegisterClientConnection(UNetConnection* Connection)
{
    ClientConnections.Add(Connection);
    // Startup actors have static (odd) GUIDs; spawned ones are dynamic and were never known to
    // a client that was not there.
    for (const auto& Pair : DestroyedStartupActors)
    {
        if ((Pair.Key.Value & 1) != 0)
        {
            Connection->PendingDestroyGuids.Add(Pair.Key);
        }
    }
}

TSharedPtr<FRepLayout> UNetDriver::FindOrCreateStructLayout(UScriptStruct* Struct)
{
    const TWeakObjectPtr<UObject> Key(Struct);
    if (TSharedPtr<FRepLayout>* Found = RepLayouts.Find(Key))
    {
        return *Found;
    }
    TSharedPtr<FRepLayout> Layout = MakeShared<FRepLayout>();
    Layout->BuildFromStruct(Struct);
    RepLayouts.Add(Key, Layout);
    return Layout;
}
