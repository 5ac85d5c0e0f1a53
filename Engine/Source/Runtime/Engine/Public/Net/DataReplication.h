// FObjectReplicator: the replication of one object over one connection. The actor channel
// frames each object's data as a content block; the replicator writes and reads what stands
// inside it:
//
//   entry*   field index, integer with maximum MaxIndex + 1
//   MaxIndex ends the payload (a payload may be the marker alone)
//   custom-delta property: [packed element delta, static arrays only] struct delta data
//   other property: the layout's stream of every changed ordinary property
//   network function: its parameters as the function's layout writes them
//
// The layout (FRepObjectState) keeps the ordinary properties. Custom-delta properties keep
// their own per-element chains of unacknowledged updates here, each record holding the base
// state that was current before its update, so a lost packet rolls the element back to it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "HAL/ConsoleObjectRegistrant.h"
#include "Templates/SharedPointer.h"
#include "UObject/CoreNet.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FBitReader;
class FBitWriter;
class FIncomingBunch;
class FOutgoingBunch;
class FRepLayout;
class UActorChannel;
class UClass;
class UFunction;
class UNetConnection;
class UNetDriver;
class UObject;
class UPackageMap;
class UProperty;
class UScriptStruct;
struct FRepObjectState;

namespace ObjectReplicatorConsoleVariables
{
    // "net.RPC.Debug": registered; nothing depends on its value.
    extern TConsoleVariableRegistrant<int32> CVarNetRPCDebug;
    // "net.DormancyValidate": 0 off, 1 validate kept replicators when dormancy is flushed, 2
    // validate on each replication pass.
    extern TConsoleVariableRegistrant<int32> CVarNetDormancyValidate;
}

// A state that a struct's native delta serializer creates and later compares against.
class FDeltaBaseState
{
public:
    virtual ~FDeltaBaseState() = default;
};

// Through it a delta serializer net-serializes nested structs with the driver.
struct FNetSerializeHook
{
    UNetDriver* Driver = nullptr;
};

// Argument record of a struct's native delta serialization.
struct FNetDeltaSerializeInfo
{
    // Sending: where to write, the state to compare against (null: none) and where to put
    // the state written.
    FBitWriter* OutWriter = nullptr;
    TSharedPtr<FDeltaBaseState>* NewBaseState = nullptr;
    FDeltaBaseState* OldBaseState = nullptr;
    UPackageMap* PackageMap = nullptr;
    UScriptStruct* StructType = nullptr;
    // Receiving: where to read from.
    FBitReader* InReader = nullptr;
    FNetSerializeHook* SerializeCallback = nullptr;
    FName DebugName;
};
using FDeltaSerializeParams = FNetDeltaSerializeInfo;

// One link of an element's chain of unacknowledged custom-delta updates. The head lives in
// FObjectReplicator::PropertyRecords; the others are allocated singly and owned by their
// predecessor.
struct FPropertySendRecord
{
    FPropertySendRecord* Next = nullptr;
    TSharedPtr<FDeltaBaseState> BaseState;
    // Packets that carried the update; (-1, -1) until the bunch is sent.
    int32 PacketIdFirst = -1;
    int32 PacketIdLast = -1;
    uint32 bReliable : 1;
    // Head records only.
    uint32 bCustomDelta : 1;
    uint32 bConfig : 1;

    FPropertySendRecord() : bReliable(0), bCustomDelta(0), bConfig(0) {}
};

class FObjectReplicator
{
public:
    struct FRPCCallInfo
    {
        FName FuncName;
        int32 Calls = 0;
    };

    // Unreliable multicast calls of one function queued beyond this before an update are
    // dropped.
    static constexpr int32 MaxQueuedCallsPerFunction = 2;

    FObjectReplicator();
    ~FObjectReplicator();
    FObjectReplicator(const FObjectReplicator&) = delete;
    FObjectReplicator& operator=(const FObjectReplicator&) = delete;

    UClass* ReplicatedClass = nullptr;
    FNetworkGUID ObjectGUID;
    TWeakObjectPtr<UObject> Object;
    // Indexed by element index (the class's ReplicationRecords).
    TArray<FPropertySendRecord> PropertyRecords;
    TMap<int32, TSharedPtr<FDeltaBaseState>> CustomDeltaBaseStates;
    TArray<int32> CustomDeltaRepIndices;
    uint32 bLastUpdateEmpty : 1;
    uint32 bOpenAcked : 1;
    UNetConnection* Connection = nullptr;
    UActorChannel* Channel = nullptr;
    TArray<UProperty*, TInlineStorageAllocator<32>> PendingRepNotifies;
    TMap<UProperty*, TArray<uint8>> RepNotifyElementData;
    TSharedPtr<FRepLayout> RepLayout;
    FRepObjectState* RepState = nullptr;
    TArray<FRPCCallInfo> QueuedCallCounts;
    FOutgoingBunch* QueuedRemoteCalls = nullptr;
    bool bReceivedProperties = false;

    void BindObject(UObject* InObject, UNetConnection* InConnection, bool bUseDefaultState);
    void InitCustomDeltaBaseStates(const uint8* Source);
    // Channel may be null for a replicator that writes bare payloads (no block header).
    void StartReplicating(UActorChannel* InChannel);
    void DetachFromChannel(UActorChannel* InChannel);
    void Release();

    // Reads one object's payload; false means the connection must be closed.
    bool ReceivedBunch(FIncomingBunch& Bunch, uint32 RepFlags, bool& bOutHasUnmapped);
    void PostReceivedBunch();
    void QueueRepNotify(UObject* InObject, UProperty* Property, int32 ElementIndex, const TArray<uint8>& NotifyData);

    // Writes the object's update; true when anything was written.
    bool ReplicateProperties(FOutgoingBunch& Bunch, uint32 RepFlags);
    void WriteCustomDeltaProperties(FOutgoingBunch& Bunch, int32& LastIndex, bool& bContentBlockWritten);
    static bool DeltaSerializeProperty(UNetConnection* InConnection, const uint8* Source, UProperty* Property,
                                       int32 ElementIndex, FBitWriter& Writer, TSharedPtr<FDeltaBaseState>& NewState,
                                       TSharedPtr<FDeltaBaseState>& OldState);
    void PostSendBunch(int32 PacketIdFirst, int32 PacketIdLast, bool bReliable);
    void ReceivedNak(int32 PacketId);
    // Stores one unreliable multicast call (Bunch holds it) for the next property update.
    void QueueRemoteCall(UFunction* Function, FOutgoingBunch& Bunch);
    void ForceRefreshUnreliableProperties();
    bool ReadyForDormancy();
    void StartBecomingDormant();
    bool ValidateAgainstState(UObject* InObject);
    void UpdateUnmappedObjects(bool& bOutHasMoreUnmapped);

private:
    UObject* GetLiveObject() const;
    UNetDriver* GetDriver() const;
    // Opens the content block of the object through the channel, once per bunch.
    void OpenContentBlock(UObject* InObject, FOutgoingBunch& Bunch, bool& bContentBlockWritten);
    void FreeChain(FPropertySendRecord& Head);
};
