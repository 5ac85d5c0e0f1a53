/*
 * Implements the base network channel. SendBunch may merge a bunch with the connection's last
 * bunch or split it into partial pieces, keeps reliable copies in the UnackedOut list, and hands
 * each piece to the connection. ReleaseAcknowledged frees that list from its head as
 * acknowledgements arrive, and ReceivedNak resends records lost with a packet. Incoming bunches
 * enter at ReceivedRawBunch, which queues reliable bunches that arrive early; ReceivedNextBunch
 * reassembles partial pieces in PartialIn, and ReceivedSequencedBunch passes whole bunches to the
 * subclass's ReceivedBunch. A close bunch, sent and acknowledged or received, leads to CleanUp,
 * which frees the queues and detaches the channel from its connection.
 */
#include "Engine/Channel.h"

#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Misc/FatalError.h"
#include "Net/DataBunch.h"
#include "Internationalization/Text.h"
#include "Net/NetControlMessage.h"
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

// A type is known only when it is in range and a class has been registered for it in
// ChannelClasses.
bool UChannel::IsKnownChannelType(int32 Type)
{
    return Type >= 0 && Type < EChannelType::MAX && ChannelClasses[Type] != nullptr;
}

void UChannel::Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally)
{
    Connection = InConnection;
    ChIndex = InChIndex;
    OpenedLocally = bInOpenedLocally ? 1 : 0;
    // OpenPacketId is reset so that SendBunch, which tests for a First of -1, marks the first
    // bunch of a locally opened channel as its open bunch.
    OpenPacketId = FPacketIdRange();
}

void UChannel::MarkClosing()
{
    Closing = 1;
}

void UChannel::Close()
{
    // Close only sends; Closing itself is set by SendBunch once a bunch with bClose goes out.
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
    // The base class cannot handle payloads, so each channel type must override ReceivedBunch.
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UChannel::ReceivedBunch"));
}

void UChannel::ReceivedNak(int32 PacketId)
{
    // Every unacknowledged record sent in the lost packet is resent; the loop also stops if the
    // channel has been detached from its connection.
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
    // In the base class ReadyForDormancy returns false, so the channel never goes dormant here.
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

FPacketIdRange UChannel::SendBunch(FOutgoingBunch* Bunch, bool bMerge)
{
    if (Connection == nullptr || Connection->Driver == nullptr)
    {
        return FPacketIdRange();
    }
    // The largest bunch that goes into one packet unsplit, and the size of every partial piece
    // but the last (whole bytes, so the receiver concatenates them exactly).
    const int64 MaxSingleBunchBits = int64(Connection->MaxPacket) * 8 - MaxBunchHeaderBits;
    // Example: if MaxSingleBunchBits is 7987, pieces are 7984 bits (998 bytes).
    const int64 PartialBunchBits = (MaxSingleBunchBits / 8) * 8;

    // The first bunch sent on a locally opened channel carries the open flag. If it is unreliable,
    // the channel is temporary, and ReleaseAcknowledged cleans it up once the open is
    // acknowledged.
    if (OpenedLocally && OpenPacketId.First == -1)
    {
        Bunch->bOpen = 1;
        bTemporaryOpen = Bunch->bReliable ? 0 : 1;
    }

    TArray<FOutgoingBunch*> OutgoingBunches;
    AppendExportBunches(OutgoingBunches);
    // Export bunches go into the same send list, so the bunch cannot be merged into the previous
    // one.
    if (OutgoingBunches.Num() > 0)
    {
        bMerge = false;
    }
    if (Connection->Driver->IsServer())
    {
        PrependMustBeMappedGuids(Bunch);
        if (Bunch->bHasMustBeMappedGUIDs)
        {
            bMerge = false;
        }
    }

    // Merging: a bunch of the same channel right after the last one written joins it under one
    // header; the packet is rewound and the merged bunch written again.
    FOutgoingBunch* OutBunch = Bunch;
    FOutgoingBunch* RecordToReuse = nullptr;
    FOutgoingBunch& LastOut = Connection->LastOutBunch;
    // A merge needs the previous bunch on the same channel, nothing written after it (its end mark
    // equals the writer position), merging still allowed, and a combined size that fits unsplit.
    if (bMerge && LastOut.ChIndex == Bunch->ChIndex && Connection->MergeAllowed && Connection->LastBunchEnd.GetNumBits() != 0 &&
        Connection->LastBunchEnd.GetNumBits() == Connection->SendWriter.GetNumBits() &&
        LastOut.GetNumBits() + Bunch->GetNumBits() <= MaxSingleBunchBits)
    {
        LastOut.SerializeBits(Bunch->GetData(), Bunch->GetNumBits());
        LastOut.bReliable |= Bunch->bReliable;
        LastOut.bOpen |= Bunch->bOpen;
        LastOut.bClose |= Bunch->bClose;
        // The previous reliable record is overwritten with the merged content instead of taking a
        // new sequence number.
        RecordToReuse = Connection->LastOutRecord;
        // The previous bunch is removed from the packet, because the merged bunch is written again
        // in its place.
        Connection->LastBunchStart.Rollback(Connection->SendWriter);
        Connection->Driver->BunchesOut -= 1;
        OutBunch = &LastOut;
    }

    // Example: 20000 bits with 7984-bit pieces give pieces of 7984, 7984 and 4032 bits.
    if (OutBunch->GetNumBits() > MaxSingleBunchBits)
    {
        FBitReader Payload(OutBunch->GetData(), OutBunch->GetNumBits());
        TArray<uint8> PieceBits;
        while (Payload.GetBitsLeft() > 0)
        {
            const int64 Bits = Payload.GetBitsLeft() > PartialBunchBits ? PartialBunchBits : Payload.GetBitsLeft();
            // The buffer is rounded up to whole bytes, so a 4032-bit piece needs 504 bytes.
            PieceBits.SetNumZeroed(int32((Bits + 7) >> 3));
            Payload.SerializeBits(PieceBits.GetData(), Bits);
            FOutgoingBunch* Piece = new FOutgoingBunch(this, false);
            // The reliable window is checked below for all pieces together.
            Piece->ClearError();
            Piece->SerializeBits(PieceBits.GetData(), Bits);
            OutgoingBunches.Add(Piece);
        }
        bMerge = false;
    }
    else
    {
        OutgoingBunches.Add(OutBunch);
    }

    // Deletes every bunch in the list except the caller's Bunch and the connection's LastOutBunch,
    // which are not owned here.
    auto DeleteOwnBunches = [&]() {
        for (FOutgoingBunch* Created : OutgoingBunches)
        {
            if (Created != Bunch && Created != &LastOut)
            {
                delete Created;
            }
        }
    };

    // Example: with a limit of 256 and 255 records held, one more reliable bunch is allowed (256 <
    // 257) and two are not. A closing bunch gets one extra slot, so the close can still go out.
    if (OutBunch->bReliable && NumOutRec + OutgoingBunches.Num() >= ReliableBufferLimit + 1 + (OutBunch->bClose ? 1 : 0))
    {
        VT_LOG(LogNet, Warning, TEXT("Closing connection %s: outgoing reliable buffer overflow on channel %d"),
            *Connection->Describe(), ChIndex);
        UNetConnection* Owner = Connection;
        SendFailureControlMessage(Owner, FText::CreateLocalizedText(TEXT("Outgoing reliable buffer overflow"),
            TEXT("NetworkErrors"), TEXT("ClientReliableBufferOverflow")).ToString());
        Owner->FlushPacket(true);
        Owner->Close();
        DeleteOwnBunches();
        return FPacketIdRange();
    }

    FPacketIdRange Range;
    const int32 NumBunches = OutgoingBunches.Num();
    // The loop also stops if sending detaches the channel from its connection.
    for (int32 Index = 0; Index < NumBunches && Connection != nullptr; ++Index)
    {
        FOutgoingBunch* NextBunch = OutgoingBunches[Index];
        NextBunch->bReliable = OutBunch->bReliable;
        NextBunch->bOpen = OutBunch->bOpen;
        NextBunch->bClose = OutBunch->bClose;
        NextBunch->bDormant = OutBunch->bDormant;
        NextBunch->ChIndex = OutBunch->ChIndex;
        NextBunch->ChType = OutBunch->ChType;
        if (!NextBunch->bHasNetGUIDs)
        {
            NextBunch->bHasMustBeMappedGUIDs |= OutBunch->bHasMustBeMappedGUIDs;
        }
        // For split bunches, only the first piece keeps the open flag and only the last keeps the
        // close flag, so the receiver can reassemble the pieces before it acts on either.
        if (NumBunches > 1)
        {
            NextBunch->bPartial = 1;
            NextBunch->bPartialInitial = Index == 0 ? 1 : 0;
            NextBunch->bPartialFinal = Index == NumBunches - 1 ? 1 : 0;
            NextBunch->bOpen &= Index == 0 ? 1 : 0;
            NextBunch->bClose &= Index == NumBunches - 1 ? 1 : 0;
        }

        // For a reliable piece this returns its record, which is then what gets sent and later
        // acknowledged.
        FOutgoingBunch* ThisOutBunch = PrepareReliableCopy(NextBunch, RecordToReuse);
        ThisOutBunch->bAcked = false;
        const int32 PacketId = Connection->SendRawBunch(*ThisOutBunch, bMerge);
        if (Index == 0)
        {
            Range.First = PacketId;
        }
        Range.Last = PacketId;
        if (OpenedLocally && OpenPacketId.First == -1)
        {
            OpenPacketId = FPacketIdRange(PacketId);
        }
        if (ThisOutBunch->bClose)
        {
            MarkClosing();
        }
        // The copy lets the next SendBunch merge into this bunch.
        if (ThisOutBunch != &Connection->LastOutBunch)
        {
            Connection->LastOutBunch = *ThisOutBunch;
        }
        Connection->LastBunchEnd = Connection->SendWriter;
    }
    // For an open bunch, the open spans every packet its pieces went into.
    if (OutBunch->bOpen)
    {
        OpenPacketId = Range;
    }
    DeleteOwnBunches();
    return Range;
}

// Unreliable bunches get no record and clear LastOutRecord, so a later merge has no record to
// reuse. Reliable bunches either overwrite the reused record or take the next sequence number and
// are appended to the tail of UnackedOut, which keeps that list in sequence order for
// ReleaseAcknowledged.
FOutgoingBunch* UChannel::PrepareReliableCopy(FOutgoingBunch* Bunch, FOutgoingBunch* RecordToReuse)
{
    if (!Bunch->bReliable)
    {
        Connection->LastOutRecord = nullptr;
        return Bunch;
    }
    FOutgoingBunch* Record = RecordToReuse;
    if (Record != nullptr)
    {
        // The merged record keeps its place in the list and its sequence.
        FOutgoingBunch* Next = Record->Next;
        const int32 Sequence = Record->ChSequence;
        *Record = *Bunch;
        Record->Next = Next;
        Record->ChSequence = Sequence;
    }
    else
    {
        // The sequence is set on Bunch before the copy, so the record and the caller's bunch share
        // it.
        Bunch->ChSequence = ++Connection->OutReliableSeq[ChIndex];
        ++NumOutRec;
        Record = new FOutgoingBunch(*Bunch);
        Record->Next = nullptr;
        FOutgoingBunch** Tail = &UnackedOut;
        while (*Tail != nullptr)
        {
            Tail = &(*Tail)->Next;
        }
        *Tail = Record;
    }
    Connection->LastOutRecord = Record;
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
    // Cleaning up channel 0 closes the whole connection unless the channel is already closing.
    if (ChIndex == 0 && !Closing)
    {
        Connection->Close();
    }
    if (UnackedOut != nullptr && ChIndex >= 0)
    {
        // The connection records the first unacknowledged sequence of this index.
        Connection->PendingReliableSeq[ChIndex] = UnackedOut->ChSequence;
    }
    while (UnackedOut != nullptr)
    {
        FOutgoingBunch* Next = UnackedOut->Next;
        // The connection stops pointing at a record that is about to be freed, so no later merge
        // writes into it.
        ForgetLastOutRecord(UnackedOut);
        delete UnackedOut;
        UnackedOut = Next;
    }
    if (Connection->LastOutBunch.ChIndex == ChIndex)
    {
        // A later channel on this index must not merge into this one's last bunch.
        Connection->MergeAllowed = false;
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
    // The table slot is cleared only if it still holds this channel, so a newer channel on the
    // same index is not removed.
    if (ChIndex >= 0 && ChIndex < MaxChannels && Connection->ChannelTable[ChIndex] == this)
    {
        Connection->ChannelTable[ChIndex] = nullptr;
    }
    Connection = nullptr;
    return true;
}

void UChannel::BeginDestroy()
{
    // Class default objects and channels already marked pending kill are not cleaned up here.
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
    // A reliable bunch ahead of the expected sequence waits. Example: with InReliableSeq at 10,
    // bunch 12 is queued here; when 11 arrives and is handled, the loop below releases 12.
    if (Bunch.bReliable && Bunch.ChSequence != Connection->InReliableSeq[Bunch.ChIndex] + 1)
    {
        // Early: queued in sequence order until the bunches before it have arrived.
        FIncomingBunch** Link = &QueuedIn;
        for (; *Link != nullptr; Link = &(*Link)->Next)
        {
            // A duplicate of a queued sequence is dropped.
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
        // Too many queued bunches mark the incoming bunch as failed.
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
    // Each handled bunch advances InReliableSeq, so queued bunches are released while they
    // continue the sequence without a gap.
    while (QueuedIn != nullptr && Connection != nullptr &&
           QueuedIn->ChSequence == Connection->InReliableSeq[QueuedIn->ChIndex] + 1)
    {
        FIncomingBunch* Head = QueuedIn;
        QueuedIn = Head->Next;
        --QueuedInCount;
        bool bQueuedSkipAck = false;
        const bool bCleanedUp = ReceivedNextBunch(*Head, bQueuedSkipAck);
        if (Head->HasError())
        {
            // A malformed queued bunch fails the bunch that released it, so the packet layer
            // closes the connection as it would for that bunch itself.
            Bunch.SetError();
        }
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
            // Only the header is copied; payload bits are appended piece by piece, and pieces that
            // carry NetGUIDs add no payload.
            PartialIn = new FIncomingBunch(FIncomingBunch::CopyHeader(Bunch));
            if (!Bunch.bHasNetGUIDs)
            {
                AppendRemainingBits(*PartialIn, Bunch);
            }
        }
        else
        {
            // Reliable pieces must be consecutive; unreliable pieces may also repeat the last
            // sequence.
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
                // A piece that does not fit is not acknowledged; a reliable assembly is kept and
                // an unreliable one is discarded.
                bOutSkipAck = true;
                if (PartialIn != nullptr && PartialIn->bReliable)
                {
                    return false;
                }
                delete PartialIn;
                PartialIn = nullptr;
            }
        }
        // An assembly over MaxPartialBunchBytes fails the bunch.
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
        // The open spans from the assembly's first packet to the packet that completed it.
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
    // A closing channel skips the payload but still acts on a close flag.
    if (!Closing)
    {
        ReceivedBunch(Bunch);
    }
    if (Bunch.bClose)
    {
        Dormant = Bunch.bDormant;
        ConditionalCleanUp(false);
        // True tells callers the channel was cleaned up, so they must stop touching its queues.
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
    // Records are released only from the head and stop at the first unacknowledged one, so
    // acknowledgements take effect in sequence order.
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
        ForgetLastOutRecord(Head);
        delete Head;
        --NumOutRec;
    }
    // The channel is cleaned up after its close is acknowledged, or once a temporary open is
    // acknowledged.
    if (bReleasedClose || (bTemporaryOpen && OpenAcked))
    {
        ConditionalCleanUp(false);
    }
}

void UChannel::ConditionalCleanUp(bool bForDestroy)
{
    // CleanUp runs at most once, because the channel is marked pending kill after it succeeds.
    if (!IsPendingKill() && CleanUp(bForDestroy))
    {
        MarkPendingKill();
    }
}

void UChannel::ForgetLastOutRecord(const FOutgoingBunch* Record)
{
    if (Connection != nullptr && Connection->LastOutRecord == Record)
    {
        Connection->LastOutRecord = nullptr;
        // LastOutBunch no longer has a record behind it, so merging into it is disabled.
        Connection->MergeAllowed = false;
    }
}

bool UChannel::IsReadyToSend(bool bSaturate)
{
    // A full reliable buffer blocks sending regardless of the connection's capacity.
    if (NumOutRec >= ReliableBufferLimit)
    {
        return false;
    }
    return Connection != nullptr && Connection->CanSendMore(bSaturate);
}
