// Feeds arbitrary payloads to a connecting client's control channel as the server's reliable
// control bunches, with a pending net game as the driver's notify target: Welcome, Upgrade,
// Challenge, Failure and NetGUIDAssign with any fields, cut short or oversized, and every
// other message number. Every input must be handled or refused (the join failed, the
// connection closed) without crashing or reading outside a buffer. The first byte of an input
// says whether a fresh pending game and connection take it.
//
// A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"
#include "FuzzNetClasses.h"

#include "Engine/ActorChannel.h"
#include "Engine/ControlChannel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/PendingNetGame.h"
#include "Net/DataBunch.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct FFuzzTargets
{
    UFuzzNetDriver* Driver = nullptr;
    UFuzzNetConnection* Connection = nullptr;
    UPendingNetGame* Pending = nullptr;
    int32 Resets = 0;

    void Reset()
    {
        ReleaseFuzzNetConnection(Connection);
        if (Pending != nullptr)
        {
            Pending->RemoveFromRoot();
        }
        if (++Resets % 256 == 0)
        {
            CollectGarbage(RF_NoFlags);
        }
        Pending = NewObject<UPendingNetGame>(GetTransientPackageObject());
        Pending->AddToRoot();
        Pending->Initialize(FURL(nullptr, TEXT("127.0.0.1:7777?Name=Fuzz?game=Mine"), TRAVEL_Absolute));
        Pending->NetDriver = Driver;
        Driver->NotifyTarget = Pending;

        Connection = NewFuzzNetConnection(Driver);
        Driver->ServerConnection = Connection;
        // The client opens its control channel itself.
        Connection->NewChannel(EChannelType::Control, true, 0);
    }
};
FFuzzTargets* GTargets = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    (void)Argc;
    (void)Argv;
    GTargets = new FFuzzTargets();
    GTargets->Driver = StartNetFuzzer(UControlChannel::StaticClass(), UActorChannel::StaticClass());
    GTargets->Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 14)
    {
        return 0;
    }
    FFuzzTargets& Targets = *GTargets;
    if ((Data[0] & 1) != 0 || Targets.Connection->State == USOCK_Closed || Targets.Connection->ChannelTable[0] == nullptr ||
        !Targets.Pending->ConnectionError.IsEmpty())
    {
        Targets.Reset();
    }
    UFuzzNetConnection* Connection = Targets.Connection;
    UChannel* Control = Connection->ChannelTable[0];
    FIncomingBunch Bunch(Connection, Data + 1, int64(Size - 1) * 8);
    Bunch.ChIndex = 0;
    Bunch.ChType = EChannelType::Control;
    Bunch.bReliable = 1;
    Bunch.ChSequence = Connection->InReliableSeq[0] + 1;
    bool bSkipAck = false;
    Control->ReceivedRawBunch(Bunch, bSkipAck);
    Targets.Driver->Time += 0.1f;
    if (Connection->Driver != nullptr)
    {
        Connection->Tick();
    }
    return 0;
}
