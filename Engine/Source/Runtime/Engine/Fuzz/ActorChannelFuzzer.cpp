// Feeds arbitrary payloads to a client's actor channel as the server's reliable bunches: must-
// be-mapped GUID lists, new-actor data, content block headers naming the actor, sub-objects
// (known, unknown, created or deleted) and classes, and the object payloads behind them. The
// world holds one replicated actor the client knows under GUID 2, so blocks can reach real
// replicators. Every input must be handled or refused (the connection closed) without
// crashing or reading outside a buffer.
//
// The first byte of an input holds the bunch flags: bit 0 a fresh connection, bit 1 the
// bunch opens the channel, bit 2 it carries must-be-mapped GUIDs, bit 3 it closes the channel
// (bit 4 dormant). A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"
#include "FuzzNetClasses.h"

#include "Engine/ActorChannel.h"
#include "Engine/ControlChannel.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Net/DataBunch.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct FFuzzTargets
{
    UWorld* World = nullptr;
    UFuzzNetDriver* Driver = nullptr;
    UFuzzNetConnection* Connection = nullptr;
    // Weak: the input may destroy it, and collection then frees it.
    TWeakObjectPtr<AActor> Known;
    int32 Resets = 0;

    void MakeWorld()
    {
        World = NewObject<UWorld>(GetTransientPackageObject());
        World->AddToRoot();
        ULevel* Level = NewObject<ULevel>(World);
        Level->OwningWorld = World;
        Level->bIsVisible = true;
        World->PersistentLevel = Level;
        World->Levels.Add(Level);
        World->CurrentLevel = Level;
        World->bIsSetUp = true;
        World->SpawnActor<AWorldSettings>();
        World->bActorsPrepared = true;
    }

    void ResetConnection()
    {
        ReleaseFuzzNetConnection(Connection);
        if (++Resets % 256 == 0)
        {
            // Connections and spawned actors are large: the old ones go before they add up.
            CollectGarbage(RF_NoFlags);
        }
        Connection = NewFuzzNetConnection(Driver);
        Driver->ServerConnection = Connection;
        Connection->NewChannel(EChannelType::Control, true, 0);
        AActor* Actor = Known.Get();
        if (Actor == nullptr || Actor->IsPendingKill())
        {
            Actor = World->SpawnActor<AActor>();
            Actor->SetReplicates(true);
            Known = Actor;
        }
        Driver->NetGuidCache->RegisterNetGUID_Client(FNetworkGUID{2}, Actor);
    }
};
FFuzzTargets* GTargets = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    (void)Argc;
    (void)Argv;
    UFuzzNetDriver* const Driver = StartNetFuzzer(UControlChannel::StaticClass(), UActorChannel::StaticClass());
    GTargets = new FFuzzTargets();
    GTargets->MakeWorld();
    GTargets->Driver = Driver;
    GTargets->Driver->InitialConnectTimeout = 1.0e6f;
    GTargets->Driver->ConnectionTimeout = 1.0e6f;
    GTargets->Driver->World = GTargets->World;
    GTargets->ResetConnection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 14)
    {
        return 0;
    }
    FFuzzTargets& Targets = *GTargets;
    const uint8 Flags = Data[0];
    if ((Flags & 1) != 0 || Targets.Connection->State == USOCK_Closed || Targets.Connection->Driver == nullptr)
    {
        Targets.ResetConnection();
    }
    UFuzzNetConnection* Connection = Targets.Connection;
    UChannel* Channel = Connection->ChannelTable[1];
    if (Channel == nullptr)
    {
        Channel = Connection->NewChannel(EChannelType::Actor, false, 1);
    }
    FIncomingBunch Bunch(Connection, Data + 1, int64(Size - 1) * 8);
    Bunch.ChIndex = 1;
    Bunch.ChType = EChannelType::Actor;
    Bunch.bReliable = 1;
    Bunch.bOpen = (Flags & 2) != 0 || !Channel->OpenAcked ? 1 : 0;
    Bunch.bHasMustBeMappedGUIDs = (Flags & 4) != 0 ? 1 : 0;
    Bunch.bClose = (Flags & 8) != 0 ? 1 : 0;
    Bunch.bDormant = (Flags & 16) != 0 ? 1 : 0;
    Bunch.ChSequence = Connection->InReliableSeq[1] + 1;
    bool bSkipAck = false;
    Channel->ReceivedRawBunch(Bunch, bSkipAck);
    if ((Bunch.HasError() || Bunch.IsCriticalError()) && Connection->State != USOCK_Closed)
    {
        // What the packet layer does with a malformed bunch.
        Connection->Close();
    }
    Targets.Driver->Time += 0.1f;
    if (Connection->Driver != nullptr)
    {
        Connection->Tick();
    }
    return 0;
}
