#include "Engine/Channel.h"

#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Misc/FatalError.h"
#include "Net/DataBunch.h"
#include "Net/NetLog.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UChannel, UObject,
    VT_PROPERTY(Connection, 0))

UClass* UChannel::ChannelClasses[8] = {};

UChannel::UChannel(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
    , OpenAcked(0)
    , Closing(0)
    , Dormant(0)
    , bTemporaryOpen(0)
    , bRejected(0)
    , bActorTornOff(0)
    , bDormancyPending(0)
{
}

bool UChannel::IsKnownChannelType(int32 Type)
{
    return Type >= 0 && Type < EChannelType::MAX && ChannelClasses[Type] != nullptr;
}

void UChannel::Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally)
{
    Connection = InConnection;
    ChIndex = InChIndex;
    OpenedLocally = bInOpenedLocally ? 1 : 0;
    OpenPacketId = FPacketIdRange();
}

void UChannel::MarkClosing()
{
    Closing = 1;
}

void UChannel::Close()
{
    if (Closing || Connection == nullptr)
    {
        return;
    }
    if (Connection->State != USOCK_Ready && Connection->State != USOCK_Connecting)
    {
        return;
    }
    FOutgoingBunch CloseBunch(this, true);
    CloseBunch.bReliable = 1;
    CloseBunch.bDormant = Dormant;
    SendBunch(&CloseBunch, false);
}

FString UChannel::Describe()
{
    return FString(TEXT("State=")) + (Closing ? TEXT("closing") : TEXT("open"));
}

void UChannel::ReceivedBunch(FIncomingBunch&)
{
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UChannel::ReceivedBunch"));
}

void UChannel::ReceivedNak(int32 PacketId)
{
    for (FOutgoingBunch* Out = UnackedOut; Out != nullptr && Connection != nullptr; Out = Out->Next)
    {
        if (Out->PacketId == PacketId && !Out->bAcked)
        {
            Connection->SendRawBunch(*Out, false);
        }
    }
}

void UChannel::Tick()
{
    if (bDormancyPending && ReadyForDormancy())
    {
        BecomeDormant();
    }
}

void UChannel::AppendExportBunches(TArray<FOutgoingBunch*>&)
{
}

void UChannel::PrependMustBeMappedGuids(FOutgoingBunch*)
{
}

FPacketIdRange UChannel::SendBunch(FOutgoingBunch* Bunch, bool)
{
    if (Connection == nullptr)
    {
        return FPacketIdRange();
    }
    if (OpenedLocally && OpenPacketId.First == -1)
    {
        Bunch->bOpen = 1;
        bTemporaryOpen = Bunch->bReliable ? 0 : 1;
    }
    if (Bunch->bReliable && NumOutRec + 1 >= ReliableBufferLimit + 1 + (Bunch->bClose ? 1 : 0))
    {
        VT_LOG(LogNet, Warning, TEXT("Closing connection %s: outgoing reliable buffer overflow on channel %d"),
            *Connection->Describe(), ChIndex);
        Connection->Close();
        return FPacketIdRange();
    }

    FOutgoingBunch* ToWrite = PrepareReliableCopy(Bunch);
    ToWrite->bAcked = false;
    const int32 PacketId = Connection->SendRawBunch(*ToWrite, true);
    if (OpenedLocally && OpenPacketId.First == -1)
    {
        OpenPacketId = FPacketIdRange(PacketId);
    }
    if (ToWrite->bClose)
    {
        MarkClosing();
    }
    Connection->LastOutBunch = *ToWrite;
    Connection->LastBunchEnd = Connection->SendWriter;
    if (Bunch->bOpen)
    {
        OpenPacketId = FPacketIdRange(PacketId);
    }
    return FPacketIdRange(PacketId);
}

FOutgoingBunch* UChannel::PrepareReliableCopy(FOutgoingBunch* Bunch)
{
    if (!Bunch->bReliable)
    {
        return Bunch;
    }
    Bunch->ChSequence = ++Connection->OutReliableSeq[ChIndex];
    ++NumOutRec;
    FOutgoingBunch* Record = new FOutgoingBunch(*Bunch);
    Record->Next = nullptr;
    FOutgoingBunch** Tail = &UnackedOut;
    while (*Tail != nullptr)
    {
        Tail = &(*Tail)->Next;
    }
    *Tail = Record;
    return Record;
}

bool UChannel::ReadyForDormancy()
{
    return false;
}

void UChannel::StartBecomingDormant()
{
}

void UChannel::BecomeDormant()
{
}

bool UChannel::CleanUp(bool)
{
    if (Connection == nullptr)
    {
        return true;
    }
    if (ChIndex == 0 && !Closing)
    {
        Connection->Close();
    }
    if (UnackedOut != nullptr && ChIndex >= 0)
    {
        Connection->PendingReliableSeq[ChIndex] = UnackedOut->ChSequence;
    }
    while (UnackedOut != nullptr)
    {
        FOutgoingBunch* Next = UnackedOut->Next;
        delete UnackedOut;
        UnackedOut = Next;
    }
    NumOutRec = 0;
    while (QueuedIn != nullptr)
    {
        FIncomingBunch* Next = QueuedIn->Next;
        delete QueuedIn;
        QueuedIn = Next;
    }
    QueuedInCount = 0;
    delete PartialIn;
    PartialIn = nullptr;

    Connection->OpenChannels.Remove(this);
    if (ChIndex >= 0 && ChIndex < MaxChannels && Connection->ChannelTable[ChIndex] == this)
    {
        Connection->ChannelTable[ChIndex] = nullptr;
    }
    Connection = nullptr;
    return true;
}

void UChannel::BeginDestroy()
{
    if (!HasAnyFlags(RF_ClassDefaultObject) && !IsPendingKill())
    {
        if (CleanUp(true))
        {
            MarkPendingKill();
        }
    }
    Super::BeginDestroy();
}

void UChannel::ReceivedRawBunch(FIncomingBunch& Bunch, bool& bOutSkipAck)
{
    // GUID export bunches go to the package map first; the base map takes none.
    if (Bunch.HasError())
    {
        return;
    }
    if (Bunch.bReliable && Bunch.ChSequence != Connection->InReliableSeq[Bunch.ChIndex] + 1)
    {
        // Early: queued in sequence order until the bunches before it have arrived.
        FIncomingBunch** Link = &QueuedIn;
        for (; *Link != nullptr; Link = &(*Link)->Next)
        {
            if ((*Link)->ChSequence == Bunch.ChSequence)
            {
                return;
            }
            if ((*Link)->ChSequence > Bunch.ChSequence)
            {
                break;
            }
        }
        FIncomingBunch* Copy = new FIncomingBunch(Bunch);
        Copy->Next = *Link;
        *Link = Copy;
        ++QueuedInCount;
        if (QueuedInCount >= ReliableBufferLimit + 1)
        {
            Bunch.SetError();
        }
        return;
    }

    if (ReceivedNextBunch(Bunch, bOutSkipAck) || Bunch.HasError())
    {
        return;
    }
    while (QueuedIn != nullptr && Connection != nullptr &&
           QueuedIn->ChSequence == Connection->InReliableSeq[QueuedIn->ChIndex] + 1)
    {
        FIncomingBunch* Head = QueuedIn;
        QueuedIn = Head->Next;
        --QueuedInCount;
        bool bQueuedSkipAck = false;
        const bool bCleanedUp = ReceivedNextBunch(*Head, bQueuedSkipAck);
        delete Head;
        if (bCleanedUp || Bunch.HasError())
        {
            return;
        }
    }
}

bool UChannel::ReceivedNextBunch(FIncomingBunch& Bunch, bool& bOutSkipAck)
{
    if (Bunch.bReliable)
    {
        // The sequence counts as delivered even when the bunch is then dropped.
        Connection->InReliableSeq[Bunch.ChIndex] = Bunch.ChSequence;
    }

    FIncomingBunch* HandleBunch = &Bunch;
    if (Bunch.bPartial)
    {
        HandleBunch = nullptr;
        if (Bunch.bPartialInitial)
        {
            if (PartialIn != nullptr && !PartialIn->bPartialFinal && PartialIn->bReliable)
            {
                // A reliable assembly is not replaced; the peer sends this packet again.
                bOutSkipAck = true;
                return false;
            }
            delete PartialIn;
            PartialIn = new FIncomingBunch(FIncomingBunch::CopyHeader(Bunch));
            if (!Bunch.bHasNetGUIDs)
            {
                AppendRemainingBits(*PartialIn, Bunch);
            }
        }
        else
        {
            const bool bSequenceFits = PartialIn != nullptr &&
                (PartialIn->bReliable ? Bunch.ChSequence == PartialIn->ChSequence + 1
                                      : (Bunch.ChSequence == PartialIn->ChSequence + 1 || Bunch.ChSequence == PartialIn->ChSequence));
            if (PartialIn != nullptr && !PartialIn->bPartialFinal && PartialIn->bReliable == Bunch.bReliable && bSequenceFits)
            {
                if (!Bunch.bHasNetGUIDs)
                {
                    AppendRemainingBits(*PartialIn, Bunch);
                }
                PartialIn->ChSequence = Bunch.ChSequence;
                if (Bunch.bPartialFinal)
                {
                    PartialIn->bPartialFinal = 1;
                    PartialIn->bClose = Bunch.bClose;
                    PartialIn->bDormant = Bunch.bDormant;
                    PartialIn->bHasMustBeMappedGUIDs = Bunch.bHasMustBeMappedGUIDs;
                    HandleBunch = PartialIn;
                }
            }
            else
            {
                bOutSkipAck = true;
                if (PartialIn != nullptr && PartialIn->bReliable)
                {
                    return false;
                }
                delete PartialIn;
                PartialIn = nullptr;
            }
        }
        if (PartialIn != nullptr && PartialIn->GetNumBytes() > MaxPartialBunchBytes)
        {
            Bunch.SetError();
            return false;
        }
        if (HandleBunch == nullptr)
        {
            return false;
        }
    }

    if (HandleBunch->bOpen)
    {
        OpenPacketId = FPacketIdRange(HandleBunch->PacketId, Bunch.PacketId);
        OpenAcked = 1;
    }
    // A channel the peer opens handles nothing before its open bunch.
    if (!OpenedLocally && !OpenAcked && ChType != EChannelType::Voice)
    {
        bOutSkipAck = true;
        return false;
    }
    // An assembled bunch leaves PartialIn before it is handled: handling it may clean the
    // channel up, which deletes what PartialIn holds.
    FIncomingBunch* Assembled = HandleBunch == PartialIn ? PartialIn : nullptr;
    if (Assembled != nullptr)
    {
        PartialIn = nullptr;
    }
    const bool bCleanedUp = ReceivedSequencedBunch(*HandleBunch);
    if (HandleBunch->HasError())
    {
        Bunch.SetError();
    }
    delete Assembled;
    return bCleanedUp;
}

bool UChannel::ReceivedSequencedBunch(FIncomingBunch& Bunch)
{
    if (!Closing)
    {
        ReceivedBunch(Bunch);
    }
    if (Bunch.bClose)
    {
        Dormant = Bunch.bDormant;
        ConditionalCleanUp(false);
        return true;
    }
    return false;
}

void UChannel::AppendRemainingBits(FIncomingBunch& Assembly, FIncomingBunch& Piece)
{
    // Every piece but the last is a whole number of bytes, so whole bytes concatenate exactly.
    const int64 Bits = Piece.GetBitsLeft();
    if (Bits <= 0)
    {
        return;
    }
    TArray<uint8> Bytes;
    Bytes.AddZeroed(int32((Bits + 7) >> 3));
    Piece.SerializeBits(Bytes.GetData(), Bits);
    Assembly.AppendData(Bytes.GetData(), Bits);
}

void UChannel::ReleaseAcknowledged()
{
    bool bReleasedClose = false;
    while (UnackedOut != nullptr && UnackedOut->bAcked)
    {
        FOutgoingBunch* Head = UnackedOut;
        if (Head->bOpen)
        {
            if (Head->bPartial)
            {
                // The pieces of an open go together: an unacknowledged piece before the final
                // one holds back the whole release.
                for (FOutgoingBunch* Piece = Head; Piece != nullptr; Piece = Piece->Next)
                {
                    if (!Piece->bAcked)
                    {
                        return;
                    }
                    if (Piece->bPartialFinal)
                    {
                        break;
                    }
                }
            }
            OpenAcked = 1;
        }
        bReleasedClose = bReleasedClose || Head->bClose;
        UnackedOut = Head->Next;
        delete Head;
        --NumOutRec;
    }
    if (bReleasedClose || (bTemporaryOpen && OpenAcked))
    {
        ConditionalCleanUp(false);
    }
}

void UChannel::ConditionalCleanUp(bool bForDestroy)
{
    if (!IsPendingKill() && CleanUp(bForDestroy))
    {
        MarkPendingKill();
    }
}

bool UChannel::IsReadyToSend(bool bSaturate)
{
    if (NumOutRec >= ReliableBufferLimit)
    {
        return false;
    }
    return Connection != nullptr && Connection->CanSendMore(bSaturate);
}
