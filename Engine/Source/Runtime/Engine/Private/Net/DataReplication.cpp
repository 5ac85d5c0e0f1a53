/*
 * FObjectReplicator replicates one object over one connection. BindObject sets up the class layout
 * and base states, and StartReplicating ties it to an actor channel with one send-record chain per
 * replication index. When sending, ReplicateProperties writes custom-delta properties, the
 * layout's changed properties and queued remote calls, ending with the field table's maximum
 * index; PostSendBunch stamps packet ids and ReceivedNak rolls custom-delta bases back. When
 * receiving, ReceivedBunch reads the same field stream, applying properties and running remote
 * calls, and PostReceivedBunch runs the queued notifies.
 */
#include "Net/DataReplication.h"

#include "HAL/ConsoleObjectRegistrant.h"
#include "Engine/ActorChannel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "Engine/PackageMapClient.h"
#include "Net/DataBunch.h"
#include "Net/NetLog.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/PropertyContainer.h"
#include "UObject/ScriptStruct.h"
#include "UObject/Stack.h"

VT_DEFINE_LOG_CATEGORY(LogNetTraffic)

namespace ObjectReplicatorConsoleVariables
{
    TConsoleVariableRegistrant<int32> CVarNetRPCDebug(TEXT("net.RPC.Debug"), 0,
        TEXT("Print all RPC bunches sent over the network\n 0: no print.\n 1: Print bunches as they are sent."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetDormancyValidate(TEXT("net.DormancyValidate"), 0,
        TEXT("Validates that dormant actors do not change state while in a dormant state (on server only)0: Dont validate. 1: Validate on wake up. 2: Validate on each net update"),
        EConsoleObjectFlags::None);
}

namespace
{
    // The field that Index names in Table or one of its super tables; null when none.
    UField* FindFieldByNetIndex(const FClassNetFieldTable* Table, uint32 Index)
    {
        // Each table owns the indices from FirstOwnIndex up to its maximum: with FirstOwnIndex 10
        // and maximum 14, Index 12 is Entries[2], and an index below 10 is looked up in the super
        // table.
        for (; Table != nullptr; Table = Table->SuperCache)
        {
            if (Index >= uint32(Table->FirstOwnIndex) && Index < uint32(Table->GetMaxIndex()))
            {
                return Table->Entries[int32(Index) - Table->FirstOwnIndex].Field;
            }
        }
        return nullptr;
    }

    // The struct of Property when it is a struct property with native delta serialization.
    UScriptStruct* GetDeltaStruct(UProperty* Property)
    {
        UStructProperty* StructProperty = Cast<UStructProperty>(Property);
        if (StructProperty == nullptr || StructProperty->Struct == nullptr)
        {
            return nullptr;
        }
        FNativeStructOps* Ops = StructProperty->Struct->GetNativeOps();
        // The struct needs native ops that can delta serialize; a plain struct returns null and
        // goes through the layout path instead.
        return Ops != nullptr && Ops->CanNetDeltaSerialize() ? StructProperty->Struct : nullptr;
    }

    // Sends the layout's content-block request to the actor channel (none: a bare payload).
    class FReplicatorSendChannel final : public FRepSendChannel
    {
    public:
        FReplicatorSendChannel(UActorChannel* InChannel, FOutgoingBunch& InBunch) : Channel(InChannel), Bunch(InBunch) {}
        void BeginContentBlock(UObject* Object, FBitWriter& Writer) override
        {
            (void)Writer;
            // Without a channel no block header is written.
            if (Channel != nullptr)
            {
                Channel->BeginObjectBlock(Object, Bunch);
            }
        }

    private:
        UActorChannel* Channel;
        FOutgoingBunch& Bunch;
    };

    // A zeroed parameter block of Size bytes, aligned for any parameter, freed on scope exit.
    struct FParamBlock
    {
        // A size of zero or less still allocates and clears one byte.
        explicit FParamBlock(int32 Size) : Data(static_cast<uint8*>(FMemory::Malloc(Size > 0 ? Size : 1, 16)))
        {
            FMemory::Memzero(Data, Size > 0 ? Size : 1);
        }
        ~FParamBlock() { FMemory::Free(Data); }
        // Not copyable, so the block is freed exactly once.
        FParamBlock(const FParamBlock&) = delete;
        FParamBlock& operator=(const FParamBlock&) = delete;
        uint8* Data;
    };
}

FObjectReplicator::FObjectReplicator() : bLastUpdateEmpty(0), bOpenAcked(0) {}

FObjectReplicator::~FObjectReplicator()
{
    Release();
}

UObject* FObjectReplicator::GetLiveObject() const
{
    // Null once the object is gone or pending kill; most entry points return early on null.
    UObject* Resolved = Object.Get();
    return Resolved != nullptr && !Resolved->IsPendingKill() ? Resolved : nullptr;
}

UNetDriver* FObjectReplicator::GetDriver() const
{
    return Connection != nullptr ? Connection->Driver : nullptr;
}

void FObjectReplicator::FreeChain(FPropertySendRecord& Head)
{
    // The head lives in PropertyRecords and is not deleted; only the chained records are, and the
    // head is left with no successor.
    FPropertySendRecord* Record = Head.Next;
    Head.Next = nullptr;
    while (Record != nullptr)
    {
        FPropertySendRecord* Next = Record->Next;
        delete Record;
        Record = Next;
    }
}

void FObjectReplicator::BindObject(UObject* InObject, UNetConnection* InConnection, bool bUseDefaultState)
{
    Object = InObject;
    // A null object returns here with the earlier state still in place.
    if (Object.Get() == nullptr)
    {
        return;
    }
    ReplicatedClass = InObject->GetClass();
    bOpenAcked = 0;
    Connection = InConnection;
    // Everything tied to a previous binding is discarded before the new layout is looked up.
    delete QueuedRemoteCalls;
    QueuedRemoteCalls = nullptr;
    Channel = nullptr;
    delete RepState;
    RepState = nullptr;
    bReceivedProperties = false;

    UNetDriver* Driver = GetDriver();
    RepLayout = Driver != nullptr ? Driver->FindOrCreateClassLayout(ReplicatedClass) : TSharedPtr<FRepLayout>();
    // Without a driver or layout RepState stays null, so ReplicateProperties later returns false.
    if (!RepLayout)
    {
        return;
    }
    // With bUseDefaultState the base states come from the class default object, so the first send
    // is a diff against defaults rather than against current values.
    UObject* Source = bUseDefaultState ? ReplicatedClass->GetDefaultObject(true) : InObject;
    InitCustomDeltaBaseStates(reinterpret_cast<const uint8*>(Source));

    CustomDeltaRepIndices.Reset();
    TArray<int32> Parents;
    RepLayout->CollectCustomDeltaParents(Parents);
    for (int32 ParentIndex : Parents)
    {
        const FRepParent& Parent = RepLayout->Parents[ParentIndex];
        // A key is RepIndex plus element, so element 2 of a parent at RepIndex 5 gives 7; the same
        // keys index CustomDeltaBaseStates and PropertyRecords.
        CustomDeltaRepIndices.Add(int32(Parent.Property->RepIndex) + Parent.ArrayIndex);
    }
}

void FObjectReplicator::InitCustomDeltaBaseStates(const uint8* Source)
{
    // BindObject calls this only after the driver has produced a layout, so Driver is set on that
    // path.
    UNetDriver* Driver = GetDriver();
    UObject* Live = Object.Get();
    // BindObject deletes the old RepState before this call.
    RepState = new FRepObjectState();
    TSharedPtr<FRepChangeTracker> Tracker = Driver->FindOrCreatePropertyTracker(Live);
    RepState->InitObjectState(RepLayout, ReplicatedClass, Source, Tracker);
    RepState->RepLayout = RepLayout;

    for (UProperty* Property = ReplicatedClass->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_Net) || GetDeltaStruct(Property) == nullptr || Property->ArrayDim <= 0)
        {
            continue;
        }
        for (int32 Element = 0; Element < Property->ArrayDim; ++Element)
        {
            TSharedPtr<FDeltaBaseState>& State = CustomDeltaBaseStates.FindOrAdd(int32(Property->RepIndex) + Element);
            // Each element is serialized against no old state into a scratch writer; the bits are
            // thrown away and only NewState is kept as the starting base.
            State = nullptr;
            TSharedPtr<FDeltaBaseState> NoState;
            // 1024 bits that grow as needed, so a large struct does not fail for lack of room.
            FOutgoingBunch Scratch(Connection != nullptr ? Connection->PackageMap : nullptr, 1024);
            Scratch.SetAllowResize(true);
            DeltaSerializeProperty(Connection, Source, Property, Element, Scratch, State, NoState);
        }
    }
}

void FObjectReplicator::StartReplicating(UActorChannel* InChannel)
{
    UObject* Live = GetLiveObject();
    if (Live == nullptr)
    {
        return;
    }
    Channel = InChannel;
    UNetDriver* Driver = GetDriver();
    if (Driver != nullptr && Driver->NetGuidCache)
    {
        // Gives the object a network GUID before anything is sent.
        ObjectGUID = Driver->NetGuidCache->AcquireGUID(Live);
    }
    // One chain head for each replication record of the class.
    PropertyRecords.SetNum(ReplicatedClass->ReplicationRecords.Num());
    for (UProperty* Property = ReplicatedClass->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_Net))
        {
            continue;
        }
        const bool bCustomDelta = GetDeltaStruct(Property) != nullptr;
        const bool bConfig = Property->HasAnyPropertyFlags(CPF_Config);
        for (int32 Element = 0; Element < Property->ArrayDim; ++Element)
        {
            const int32 Index = int32(Property->RepIndex) + Element;
            if (!PropertyRecords.IsValidIndex(Index))
            {
                continue;
            }
            // Flags are OR'ed in, and indices outside the records are skipped.
            PropertyRecords[Index].bCustomDelta |= bCustomDelta ? 1 : 0;
            PropertyRecords[Index].bConfig |= bConfig ? 1 : 0;
        }
    }
}

void FObjectReplicator::DetachFromChannel(UActorChannel* InChannel)
{
    (void)InChannel;
    Channel = nullptr;
    // Every chain is freed before the array itself is emptied; the channel argument is not used.
    for (int32 Index = PropertyRecords.Num() - 1; Index >= 0; --Index)
    {
        FreeChain(PropertyRecords[Index]);
    }
    PropertyRecords.Empty();
    delete QueuedRemoteCalls;
    QueuedRemoteCalls = nullptr;
}

void FObjectReplicator::Release()
{
    // Detaches only when something is attached, then clears everything else, so a second call
    // finds nothing left to free.
    if (Channel != nullptr || PropertyRecords.Num() > 0)
    {
        DetachFromChannel(Channel);
    }
    Object = nullptr;
    bOpenAcked = 0;
    ReplicatedClass = nullptr;
    Connection = nullptr;
    delete QueuedRemoteCalls;
    QueuedRemoteCalls = nullptr;
    bReceivedProperties = false;
    CustomDeltaBaseStates.Empty();
    CustomDeltaRepIndices.Empty();
    delete RepState;
    RepState = nullptr;
}

bool FObjectReplicator::ReceivedBunch(FIncomingBunch& Bunch, uint32 RepFlags, bool& bOutHasUnmapped)
{
    UObject* Live = GetLiveObject();
    UNetDriver* Driver = GetDriver();
    if (Live == nullptr || Driver == nullptr)
    {
        return false;
    }
    // A driver without a server connection is the server.
    const bool bIsServer = Driver->ServerConnection == nullptr;
    FClassNetFieldTable* Table = Driver->ClassNetCaches ? Driver->ClassNetCaches->GetTable(Live->GetClass()) : nullptr;
    if (Table == nullptr)
    {
        return false;
    }
    // MaxIndex marks the end of the stream; real field indices lie below it.
    const uint32 MaxIndex = uint32(Table->GetMaxIndex());

    // Reads the next entry's field: 1 ends the payload, -1 refuses it, 0 goes on with OutField.
    auto ReadNextField = [&](UField*& OutField) -> int32
    {
        uint32 Index = 0;
        // Read with a bound of MaxIndex + 1, so values from 0 to MaxIndex can arrive, matching how
        // the sender writes field indices and the end marker.
        Bunch.SerializeInt(Index, MaxIndex + 1);
        if (Bunch.HasError() || Index > MaxIndex)
        {
            return -1;
        }
        if (Index == MaxIndex)
        {
            return 1;
        }
        OutField = FindFieldByNetIndex(Table, Index);
        return OutField != nullptr ? 0 : -1;
    };

    UField* Field = nullptr;
    int32 Next = ReadNextField(Field);
    int32 ElementRun = 0;
    while (Next == 0)
    {
        if (UProperty* Property = Cast<UProperty>(Field))
        {
            // The server accepts no property data from clients; the whole bunch is refused.
            if (bIsServer)
            {
                return false;
            }
            // PreNetReceive runs once, before the first property; PostReceivedBunch pairs it with
            // PostNetReceive and clears the flag.
            if (!bReceivedProperties)
            {
                bReceivedProperties = true;
                Live->PreNetReceive();
            }
            const int32 RepIndex = int32(Property->RepIndex);
            if (PropertyRecords.IsValidIndex(RepIndex) && PropertyRecords[RepIndex].bCustomDelta)
            {
                int32 Element = 0;
                // Array elements carry a step from the previous element in this bunch, starting at
                // 0 and reset after each remote call: elements 2 then 5 arrive as 2 and 3, and
                // element 1 after element 4 arrives as the unsigned form of -3.
                if (Property->ArrayDim != 1)
                {
                    uint32 Delta = 0;
                    Bunch.SerializePackedInt(Delta);
                    // The delta travels unsigned; as a signed step it may also run below 0.
                    const int64 Run = int64(ElementRun) + int64(int32(Delta));
                    // A step that lands outside 0 to ArrayDim - 1 refuses the bunch.
                    if (Bunch.HasError() || Run < 0 || Run >= Property->ArrayDim)
                    {
                        return false;
                    }
                    ElementRun = int32(Run);
                    Element = ElementRun;
                }
                UScriptStruct* Struct = GetDeltaStruct(Property);
                if (Struct == nullptr)
                {
                    return false;
                }
                FNetSerializeHook Hook;
                Hook.Driver = Driver;
                FNetDeltaSerializeInfo Params;
                Params.InReader = &Bunch;
                Params.PackageMap = Connection->PackageMap;
                Params.StructType = Struct;
                Params.SerializeCallback = &Hook;
                Params.DebugName = Property->GetFName();
                // Reads straight into the live element's storage.
                Struct->GetNativeOps()->NetDeltaSerialize(Params, Property->ContainerPtrToValuePtr<uint8>(Live, Element));
                if (Bunch.HasError())
                {
                    return false;
                }
                // Custom-delta properties queue their notify with no extra data.
                QueueRepNotify(Live, Property, Element, TArray<uint8>());
            }
            else
            {
                // Other properties are read by the layout state. A missing RepState or a failed
                // read refuses the bunch, and unresolved references are reported through
                // bOutHasUnmapped.
                if (RepState == nullptr || !RepState->ReadChangedProperties(Live, Bunch, bOutHasUnmapped))
                {
                    return false;
                }
            }
            Next = ReadNextField(Field);
            continue;
        }

        if (Field->IsA<UFunction>())
        {
            // Looked up by name on the object, so the object's own version of the function runs;
            // it must be a net function.
            UFunction* Function = Live->FindFunction(Field->GetFName());
            if (Function == nullptr || !Function->HasAnyFunctionFlags(FUNC_Net))
            {
                return false;
            }
            // The server accepts only server functions; clients accept only client and multicast
            // ones.
            const uint32 DirectionFlags = bIsServer ? uint32(FUNC_NetServer) : uint32(FUNC_NetClient | FUNC_NetMulticast);
            if (!Function->HasAnyFunctionFlags(DirectionFlags))
            {
                return false;
            }
            // Parameters are read into a zeroed block sized by the function.
            FParamBlock Parms(Function->ParamBlockSize);
            Driver->FindOrCreateFunctionLayout(Function)->ReadFunctionParameters(Bunch, Parms.Data);
            if (Bunch.HasError())
            {
                return false;
            }
            bool bFailed = false;
            // Clients always run the call; the server runs it only for actors the connection owns,
            // and a validation failure then refuses the bunch.
            if (!bIsServer || (RepFlags & RepFlag_NetOwner) != 0)
            {
                RpcValidationFailure::Clear();
                VT_LOG(LogNetTraffic, Log, TEXT("Remote function %s called on %s"), *Function->GetName(), *Live->GetName());
                Live->ProcessEvent(Function, Parms.Data);
                bFailed = RpcValidationFailure::Get() != nullptr;
            }
            else
            {
                // A client may only call into actors its connection owns.
                bFailed = !Connection->TrackLogsPerSecond();
            }
            // Parameter destructors run whether or not the call ran, and before any refusal, so
            // values read into the block are released; parameters whose offset lies past the block
            // are skipped.
            for (UProperty* Parm = Function->DestructorChain; Parm != nullptr; Parm = Parm->NextInDestructorChain)
            {
                if (Parm->Offset < Function->ParamBlockSize)
                {
                    Parm->DestroyValue(Parms.Data + Parm->Offset);
                }
            }
            if (bFailed)
            {
                return false;
            }
            // If the call destroyed the object, the rest of the bunch is left unread and the bunch
            // counts as handled.
            if (Object.Get() == nullptr || Object.Get()->IsPendingKill())
            {
                return true;
            }
            ElementRun = 0;
            Next = ReadNextField(Field);
            continue;
        }
        // A field that is neither a property nor a function refuses the bunch.
        return false;
    }
    // True only when the end marker was reached.
    return Next == 1;
}

void FObjectReplicator::QueueRepNotify(UObject* InObject, UProperty* Property, int32 ElementIndex,
                                       const TArray<uint8>& NotifyData)
{
    // Only properties flagged CPF_RepNotify queue anything.
    if (!Property->HasAnyPropertyFlags(CPF_RepNotify))
    {
        return;
    }
    // Each property is queued once per batch, however many of its elements arrived.
    PendingRepNotifies.AddUnique(Property);
    UFunction* Notify = InObject->FindFunction(Property->RepNotifyFunc);
    if (Notify == nullptr)
    {
        VT_FATAL_ERROR(TEXT("FObjectReplicator: notify function %s of %s not found"),
                       *Property->RepNotifyFunc.ToString(), *Property->GetName());
    }
    // A handler without parameters needs no extra data.
    if (Notify->ParamCount == 0)
    {
        return;
    }
    // For a single value the caller's data is kept when there is any; for an array the low byte of
    // each changed element index is appended.
    if (Property->ArrayDim == 1)
    {
        if (NotifyData.Num() > 0)
        {
            RepNotifyElementData.FindOrAdd(Property) = NotifyData;
        }
    }
    else
    {
        RepNotifyElementData.FindOrAdd(Property).Add(uint8(ElementIndex & 0xFF));
    }
}

void FObjectReplicator::PostReceivedBunch()
{
    UObject* Live = GetLiveObject();
    if (Live == nullptr)
    {
        return;
    }
    UNetDriver* Driver = GetDriver();
    // PostNetReceive runs only on clients, and only when properties arrived.
    if (Driver != nullptr && Driver->ServerConnection != nullptr && bReceivedProperties)
    {
        Live->PostNetReceive();
        bReceivedProperties = false;
    }
    // Fetched again because PostNetReceive may have destroyed the object.
    Live = GetLiveObject();
    if (Live == nullptr)
    {
        return;
    }
    if (RepState != nullptr)
    {
        // Layout notifies run first, then the custom-delta ones queued by QueueRepNotify.
        RepState->InvokeRepNotifies(Live);
    }
    for (UProperty* Property : PendingRepNotifies)
    {
        UFunction* Notify = Live->FindFunction(Property->RepNotifyFunc);
        if (Notify == nullptr)
        {
            continue;
        }
        // The first argument comes from RepState's StaticBuffer at the property's offset. When
        // that buffer is too short, handlers with one or two parameters are not called.
        uint8* OldValue = RepState != nullptr && Property->Offset + Property->GetSize() <= RepState->StaticBuffer.Num()
                              ? RepState->StaticBuffer.GetData() + Property->Offset
                              : nullptr;
        if (Notify->ParamCount == 0)
        {
            Live->ProcessEvent(Notify, nullptr);
        }
        else if (Notify->ParamCount == 1 && OldValue != nullptr)
        {
            FParamBlock Parms(Notify->ParamBlockSize);
            UProperty* First = Notify->PropertyChain;
            if (First != nullptr)
            {
                First->CopyCompleteValue(Parms.Data + First->Offset, OldValue);
            }
            Live->ProcessEvent(Notify, Parms.Data);
            if (First != nullptr)
            {
                First->DestroyValue(Parms.Data + First->Offset);
            }
        }
        else if (Notify->ParamCount == 2 && OldValue != nullptr)
        {
            FParamBlock Parms(Notify->ParamBlockSize);
            UProperty* First = Notify->PropertyChain;
            UProperty* Second = First != nullptr ? First->NextInPropertyChain : nullptr;
            if (First != nullptr && Second != nullptr)
            {
                First->CopyCompleteValue(Parms.Data + First->Offset, OldValue);
                TArray<uint8>* Data = RepNotifyElementData.Find(Property);
                // The second parameter is a TArray<uint8> built in place and destroyed by hand,
                // because FParamBlock only frees raw memory.
                TArray<uint8>& Target = *reinterpret_cast<TArray<uint8>*>(Parms.Data + Second->Offset);
                new (&Target) TArray<uint8>();
                if (Data != nullptr)
                {
                    Target = *Data;
                }
                Live->ProcessEvent(Notify, Parms.Data);
                First->DestroyValue(Parms.Data + First->Offset);
                Target.~TArray<uint8>();
            }
        }
        // Once the object is pending kill, the remaining notifies are dropped.
        if (Live->IsPendingKill())
        {
            break;
        }
    }
    // The queues are cleared after each pass, including after an early stop.
    PendingRepNotifies.Reset();
    RepNotifyElementData.Empty();
}

void FObjectReplicator::OpenContentBlock(UObject* InObject, FOutgoingBunch& Bunch, bool& bContentBlockWritten)
{
    // The block header goes out at most once per bunch; custom-delta writes, the layout and queued
    // calls all share this flag.
    if (!bContentBlockWritten)
    {
        if (Channel != nullptr)
        {
            Channel->BeginObjectBlock(InObject, Bunch);
        }
        bContentBlockWritten = true;
    }
}

bool FObjectReplicator::ReplicateProperties(FOutgoingBunch& Bunch, uint32 RepFlags)
{
    UObject* Live = GetLiveObject();
    UNetDriver* Driver = GetDriver();
    if (Live == nullptr || Driver == nullptr || RepState == nullptr)
    {
        return false;
    }
    // Compared later to tell whether anything was written.
    const int64 StartBits = Bunch.GetNumBits();
    int32 LastIndex = 0;
    bool bContentBlockWritten = false;

    // Order on the wire: custom-delta properties, then layout properties, then queued calls, then
    // the end marker.
    WriteCustomDeltaProperties(Bunch, LastIndex, bContentBlockWritten);

    FReplicatorSendChannel SendChannel(Channel, Bunch);
    SendChannel.ReplicationFrame = Driver->ReplicationFrame;
    SendChannel.LastAckedPacketId = Connection->OutAckPacketId;
    SendChannel.RoleProperty = Driver->RoleProperty;
    SendChannel.RemoteRoleProperty = Driver->RemoteRoleProperty;
    SendChannel.FieldTable = Driver->ClassNetCaches ? Driver->ClassNetCaches->GetTable(ReplicatedClass) : nullptr;
    RepState->ReplicateProperties(Live, ReplicatedClass, SendChannel, Bunch, RepFlags, bContentBlockWritten);

    // Measured before queued calls are added, so only properties decide whether the update was
    // empty; ReadyForDormancy reads this flag.
    bLastUpdateEmpty = Bunch.GetNumBits() == StartBits ? 1 : 0;

    // Queued calls go out with this bunch, and the per-function counts start over.
    if (QueuedRemoteCalls != nullptr && QueuedRemoteCalls->GetNumBits() > 0)
    {
        OpenContentBlock(Live, Bunch, bContentBlockWritten);
        Bunch.SerializeBits(QueuedRemoteCalls->GetData(), QueuedRemoteCalls->GetNumBits());
        QueuedRemoteCalls->Reset();
        QueuedCallCounts.Reset();
    }
    // When nothing was written no end marker is added either, and false tells the caller there is
    // no content.
    if (Bunch.GetNumBits() == StartBits)
    {
        return false;
    }
    FClassNetFieldTable* Table = SendChannel.FieldTable;
    // Falls back to the live object's class table when the replicated class has none.
    if (Table == nullptr && Driver->ClassNetCaches)
    {
        Table = Driver->ClassNetCaches->GetTable(Live->GetClass());
    }
    if (Table == nullptr)
    {
        // Without a table the bunch is marked failed but is still reported as having content.
        Bunch.SetError();
        return true;
    }
    uint32 MaxIndex = uint32(Table->GetMaxIndex());
    // The end marker, written with the same bound the receiver reads with.
    Bunch.SerializeInt(MaxIndex, MaxIndex + 1);
    return true;
}

void FObjectReplicator::WriteCustomDeltaProperties(FOutgoingBunch& Bunch, int32& LastIndex, bool& bContentBlockWritten)
{
    UObject* Live = GetLiveObject();
    UNetDriver* Driver = GetDriver();
    if (Live == nullptr || Driver == nullptr)
    {
        return;
    }
    FClassNetFieldTable* Table = Driver->ClassNetCaches ? Driver->ClassNetCaches->GetTable(ReplicatedClass) : nullptr;
    for (int32 RepIndex : CustomDeltaRepIndices)
    {
        if (!ReplicatedClass->ReplicationRecords.IsValidIndex(RepIndex) || !PropertyRecords.IsValidIndex(RepIndex))
        {
            continue;
        }
        const FRepRecord& Rep = ReplicatedClass->ReplicationRecords[RepIndex];
        // A reference into the map, so the update below changes the stored base.
        TSharedPtr<FDeltaBaseState>& OldState = CustomDeltaBaseStates.FindOrAdd(RepIndex);

        // Drop the records of acknowledged packets.
        FPropertySendRecord* Prev = &PropertyRecords[RepIndex];
        while (FPropertySendRecord* Record = Prev->Next)
        {
            // Records sent in packets the peer has acknowledged are dropped: with the ack at 42, a
            // record whose last packet is 40 goes, one at 45 stays, and records still at -1 stay.
            if (Record->PacketIdLast != -1 && Record->PacketIdLast <= Connection->OutAckPacketId)
            {
                Prev->Next = Record->Next;
                delete Record;
            }
            else
            {
                Prev = Record;
            }
        }

        // Serialized into a temporary writer first, so the block header and field index are
        // written only when something changed.
        FPackageMapBitWriter Temp(Connection->PackageMap, 0, true);
        TSharedPtr<FDeltaBaseState> NewState;
        if (!DeltaSerializeProperty(Connection, reinterpret_cast<const uint8*>(Live), Rep.Property, Rep.Index, Temp,
                                    NewState, OldState))
        {
            // With no change there is no record and nothing is written.
            continue;
        }
        FPropertySendRecord* Record = new FPropertySendRecord();
        // The new record holds the base from before this send and is appended at the end of the
        // chain, where Prev points after the loop; PostSendBunch stamps its packet ids.
        Record->BaseState = OldState;
        Prev->Next = Record;
        // The new state becomes the base for the next diff.
        OldState = NewState;

        const FNetFieldEntry* Entry = Table != nullptr ? Table->FindEntry(Rep.Property) : nullptr;
        if (Entry == nullptr)
        {
            // A property missing from the table marks the bunch failed and stops writing.
            Bunch.SetError();
            return;
        }
        OpenContentBlock(Live, Bunch, bContentBlockWritten);
        uint32 FieldIndex = uint32(Entry->FieldNetIndex);
        Bunch.SerializeInt(FieldIndex, uint32(Table->GetMaxIndex() + 1));
        if (Rep.Property->ArrayDim != 1)
        {
            // The step from the last array element written, starting at 0 for each bunch; the
            // receiver mirrors it with ElementRun.
            uint32 Delta = uint32(Rep.Index - LastIndex);
            Bunch.SerializePackedInt(Delta);
            LastIndex = Rep.Index;
        }
        Bunch.SerializeBits(Temp.GetData(), Temp.GetNumBits());
    }
}

bool FObjectReplicator::DeltaSerializeProperty(UNetConnection* InConnection, const uint8* Source, UProperty* Property,
                                               int32 ElementIndex, FBitWriter& Writer,
                                               TSharedPtr<FDeltaBaseState>& NewState,
                                               TSharedPtr<FDeltaBaseState>& OldState)
{
    UScriptStruct* Struct = GetDeltaStruct(Property);
    if (Struct == nullptr)
    {
        return false;
    }
    FNetSerializeHook Hook;
    Hook.Driver = InConnection != nullptr ? InConnection->Driver : nullptr;
    FNetDeltaSerializeInfo Params;
    Params.OutWriter = &Writer;
    Params.NewBaseState = &NewState;
    Params.OldBaseState = OldState.Get();
    Params.PackageMap = InConnection != nullptr ? InConnection->PackageMap : nullptr;
    Params.StructType = Struct;
    Params.SerializeCallback = &Hook;
    // The element address is the base plus Offset plus ElementIndex times ElementSize: offset 64,
    // size 24 and element 2 give base + 112.
    uint8* Element = const_cast<uint8*>(Source) + Property->Offset + ElementIndex * Property->ElementSize;
    // Returns the struct's own result; WriteCustomDeltaProperties treats false as no change.
    return Struct->GetNativeOps()->NetDeltaSerialize(Params, Element);
}

void FObjectReplicator::PostSendBunch(int32 PacketIdFirst, int32 PacketIdLast, bool bReliable)
{
    if (GetLiveObject() == nullptr)
    {
        return;
    }
    if (RepState != nullptr)
    {
        // Stamps the layout's history with the same packet range.
        RepState->StampSentHistory(PacketIdFirst, PacketIdLast, bReliable);
    }
    for (int32 RepIndex : CustomDeltaRepIndices)
    {
        if (!PropertyRecords.IsValidIndex(RepIndex))
        {
            continue;
        }
        FPropertySendRecord& Head = PropertyRecords[RepIndex];
        bool bStamped = false;
        for (FPropertySendRecord* Record = Head.Next; Record != nullptr; Record = Record->Next)
        {
            // Only records whose ids are still -1, those added since the last send, take the
            // range; the head takes it too when any record did.
            if (Record->PacketIdFirst == -1 && Record->PacketIdLast == -1)
            {
                Record->PacketIdFirst = PacketIdFirst;
                Record->PacketIdLast = PacketIdLast;
                Record->bReliable = bReliable ? 1 : 0;
                bStamped = true;
            }
        }
        if (bStamped)
        {
            Head.PacketIdFirst = PacketIdFirst;
            Head.PacketIdLast = PacketIdLast;
            Head.bReliable = bReliable ? 1 : 0;
        }
    }
}

void FObjectReplicator::ReceivedNak(int32 PacketId)
{
    if (GetLiveObject() == nullptr || ReplicatedClass == nullptr)
    {
        return;
    }
    if (RepState != nullptr)
    {
        RepState->MarkNakedHistory(PacketId);
    }
    // Custom-delta chains are rolled back one index at a time.
    for (int32 Index = PropertyRecords.Num() - 1; Index >= 0; --Index)
    {
        FPropertySendRecord* Prev = &PropertyRecords[Index];
        while (FPropertySendRecord* Record = Prev->Next)
        {
            if (Record->PacketIdLast < PacketId)
            {
                // Its packets all went before the lost one; nothing to roll back to here.
                Prev->Next = Record->Next;
                delete Record;
                continue;
            }
            // The first record covering the lost packet restores its base, the state before that
            // send, and it and all later records are freed, so the next diff resends from there.
            // With records for packets 10, 12 and 15 and packet 12 lost, 10 is dropped, the base
            // saved with 12 is restored, and 12 and 15 are freed.
            if (Record->PacketIdFirst <= PacketId)
            {
                if (Record->BaseState)
                {
                    CustomDeltaBaseStates.FindOrAdd(Index) = Record->BaseState;
                }
                Prev->Next = nullptr;
                while (Record != nullptr)
                {
                    FPropertySendRecord* Next = Record->Next;
                    delete Record;
                    Record = Next;
                }
                break;
            }
            // A record sent entirely after the lost packet stays, and the walk goes on.
            Prev = Record;
        }
    }
}

void FObjectReplicator::QueueRemoteCall(UFunction* Function, FOutgoingBunch& Bunch)
{
    const FName Name = Function->GetFName();
    FRPCCallInfo* Info = nullptr;
    // Call counts are found by a linear search on the function name.
    for (FRPCCallInfo& Candidate : QueuedCallCounts)
    {
        if (Candidate.FuncName == Name)
        {
            Info = &Candidate;
            break;
        }
    }
    if (Info == nullptr)
    {
        FRPCCallInfo NewInfo;
        NewInfo.FuncName = Name;
        Info = &QueuedCallCounts[QueuedCallCounts.Add(NewInfo)];
    }
    // The count rises even for dropped calls. Past MaxQueuedCallsPerFunction, further calls are
    // dropped until ReplicateProperties flushes the queue and resets the counts.
    if (++Info->Calls > MaxQueuedCallsPerFunction)
    {
        return;
    }
    if (QueuedRemoteCalls == nullptr)
    {
        // Created on first use, resizable, and emptied before the first write.
        QueuedRemoteCalls = Channel != nullptr ? new FOutgoingBunch(Channel, false)
                                               : new FOutgoingBunch(Connection != nullptr ? Connection->PackageMap : nullptr, 0);
        QueuedRemoteCalls->SetAllowResize(true);
        QueuedRemoteCalls->Reset();
    }
    // The call's bits are appended unchanged.
    QueuedRemoteCalls->SerializeBits(Bunch.GetData(), Bunch.GetNumBits());

    // What the call references must reach the client with the bunch that finally carries it.
    UPackageMapClient* PackageMap = Connection != nullptr ? Cast<UPackageMapClient>(Connection->PackageMap) : nullptr;
    if (PackageMap != nullptr && Channel != nullptr)
    {
        // The GUIDs are moved to the channel, so the package map holds none of them for the next
        // call.
        Channel->HeldMustBeMappedGuids.Append(PackageMap->LoadRequiredGUIDs);
        PackageMap->LoadRequiredGUIDs.Empty();
        PackageMap->AppendExportBunches(Channel->HeldExportBunches);
    }
}

void FObjectReplicator::ForceRefreshUnreliableProperties()
{
    if (GetLiveObject() == nullptr)
    {
        return;
    }
    if (RepState != nullptr)
    {
        RepState->MarkOpenAcked();
    }
    bOpenAcked = 1;
}

bool FObjectReplicator::ReadyForDormancy()
{
    if (GetLiveObject() == nullptr)
    {
        // A dead object never holds dormancy back.
        return true;
    }
    // Dormancy needs an empty last update, no unacknowledged custom-delta records and the layout
    // state's consent.
    if (!bLastUpdateEmpty)
    {
        return false;
    }
    for (const FPropertySendRecord& Head : PropertyRecords)
    {
        if (Head.Next != nullptr)
        {
            return false;
        }
    }
    return FRepObjectState::CanGoDormant(RepState);
}

void FObjectReplicator::StartBecomingDormant()
{
    if (GetLiveObject() != nullptr)
    {
        // Clearing the flag means one more empty update must happen before ReadyForDormancy can
        // agree.
        bLastUpdateEmpty = 0;
    }
}

bool FObjectReplicator::ValidateAgainstState(UObject* InObject)
{
    if (!RepLayout || RepState == nullptr || InObject == nullptr)
    {
        // Without a layout, a state or an object, the check reports a mismatch.
        return false;
    }
    // True when the object shows no difference from the shadow state.
    return !RepState->DiffAgainstShadow(reinterpret_cast<const uint8*>(InObject));
}

void FObjectReplicator::UpdateUnmappedObjects(bool& bOutHasMoreUnmapped)
{
    UObject* Live = GetLiveObject();
    if (Live == nullptr)
    {
        // A dead object has nothing left to map.
        bOutHasMoreUnmapped = false;
        return;
    }
    // A closed connection or a missing state leaves bOutHasMoreUnmapped as it was.
    if (Connection == nullptr || Connection->State == USOCK_Closed || RepState == nullptr)
    {
        return;
    }
    bool bSomeMapped = false;
    RepState->UpdateUnmappedObjects(Connection->PackageMap, Live, bSomeMapped, bOutHasMoreUnmapped);
    // Notifies run after every pass; PostNetReceive runs only when some reference was mapped.
    RepState->InvokeRepNotifies(Live);
    if (bSomeMapped)
    {
        Live->PostNetReceive();
    }
}
