// The per-connection replication state: comparison against the shadow, the shared comparison
// of one replication frame, the history of sent change lists, writing and reading the
// property stream, notifies and references resolved late.
//
// Received streams are untrusted. Reading checks every marker, every array count against the
// send limits, that each nested list ends where the layout says and that the reader never
// ran out; any of these fails the read and the caller drops the connection.
#include "Net/RepLayout.h"

#include "EngineConsoleVariables.h"
#include "Misc/Checksums.h"
#include "Serialization/Archive.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyObject.h"

#include "RepLayoutPrivate.h"

namespace
{
// Mode of the shared comparison in ReplicateProperties: below 1 each connection compares for
// itself, 1 reuses the frame's first comparison, and 2 also repeats it and halts on any
// difference.
int32 AllowPropertySkipping()
{
    return EngineConsoleVariables::CVarNetAllowPropertySkipping.GetValueOnGameThread();
}

// Only the value 1 turns checksums on; the writer announces the choice in the stream's first bit.
bool DoPropertyChecksum()
{
    return EngineConsoleVariables::CVarNetDoPropertyChecksum.GetValueOnGameThread() == 1;
}

// Cmd.Offset is relative to the block passed in, either an object or one array element.
FScriptArray* ArrayAt(uint8* Block, const FRepCmd& Cmd)
{
    return reinterpret_cast<FScriptArray*>(Block + Cmd.Offset);
}

const FScriptArray* ArrayAt(const uint8* Block, const FRepCmd& Cmd)
{
    return reinterpret_cast<const FScriptArray*>(Block + Cmd.Offset);
}

uint8* ElementsOf(FScriptArray* Array)
{
    return static_cast<uint8*>(Array->GetData());
}

const uint8* ElementsOf(const FScriptArray* Array)
{
    return static_cast<const uint8*>(Array->GetData());
}

// The same fixed marker follows each handle and each list end in checksum mode, and ReadNextHandle
// requires it.
void WriteMarker(FArchive& Ar)
{
    uint32 Marker = RepChecksumMarker;
    Ar << Marker;
}

// Maps a lifetime condition to whether it holds for one connection's flags. Example:
// RepCond_InitialOrOwner passes on the initial send or for the owner. An unknown condition never
// passes, and RepCond_Custom always does, leaving it to the tracker's Active flag.
bool ConditionPasses(int32 Condition, uint32 Flags)
{
    const bool bOwner = (Flags & RepFlag_NetOwner) != 0;
    const bool bInitial = (Flags & RepFlag_Initial) != 0;
    const bool bSimulated = (Flags & RepFlag_SimulatedProxy) != 0;
    const bool bPhysics = (Flags & RepFlag_RepPhysics) != 0;
    switch (Condition)
    {
    case RepCond_None:
        return true;
    case RepCond_InitialOnly:
        return bInitial;
    case RepCond_OwnerOnly:
        return bOwner;
    case RepCond_SkipOwner:
        return !bOwner;
    case RepCond_SimulatedOnly:
        return bSimulated;
    case RepCond_AutonomousOnly:
        return !bSimulated;
    case RepCond_SimulatedOrPhysics:
        return bSimulated || bPhysics;
    case RepCond_InitialOrOwner:
        return bInitial || bOwner;
    case RepCond_Custom:
        return true;
    default:
        return false;
    }
}
} // namespace

// A read position in a change list that is being merged.
struct FRepObjectState::FMergeCursor
{
    const TArray<uint16>* List = nullptr;
    int32 Pos = 0;

    // Holds is true only when the current entry equals Handle; At returns 0 past the end, so a
    // list that stops short reads as an empty nested length.
    bool Holds(int32 Handle) const { return Pos < List->Num() && (*List)[Pos] == Handle; }
    uint16 At(int32 Index) const { return Index < List->Num() ? (*List)[Index] : uint16(0); }
};

// What one ReadChangedProperties call carries through the walk.
struct FRepObjectState::FReadContext
{
    UObject* Object = nullptr;
    FPackageMapBitReader* Reader = nullptr;
    bool bChecksum = false;
    bool bHasUnmapped = false;
};

// ---------------------------------------------------------------------------------------
// Set-up

FRepObjectState::~FRepObjectState()
{
    // The tracker keeps a raw pointer to the state that made the last shared comparison; it is
    // cleared so LogChangeListMismatches cannot reach this state after it is destroyed.
    if (ChangeTracker.IsValid() && ChangeTracker->LastCompareState == this)
    {
        ChangeTracker->LastCompareState = nullptr;
    }
    if (RepLayout.IsValid() && StaticBuffer.Num() > 0)
    {
        for (const FRepParent& Parent : RepLayout->Parents)
        {
            UProperty* Property = Parent.Property;
            // Each property is destroyed once, at its first element, and only when it fits the
            // buffer, matching the values InitObjectState constructed.
            if (Parent.ArrayIndex == 0 && Property->Offset + Property->GetSize() <= StaticBuffer.Num())
            {
                Property->DestroyValue(StaticBuffer.GetData() + Property->Offset);
            }
        }
    }
}

// Sizes the shadow to the class's properties, zeroed, constructs each replicated property in it
// and copies from Source when one is given. Without Source the shadow holds constructed values, so
// the first comparison reports every property that differs from them. A class without a default
// object gets an empty shadow and nothing is constructed.
void FRepObjectState::InitObjectState(const TSharedPtr<FRepLayout>& Layout, UClass* Class, const uint8* Source,
                                      const TSharedPtr<FRepChangeTracker>& Tracker)
{
    RepLayout = Layout;
    const int32 Size = Class->GetDefaultObject() != nullptr ? Class->GetPropertiesSize() : 0;
    StaticBuffer.Empty();
    StaticBuffer.AddZeroed(Size);
    for (const FRepParent& Parent : RepLayout->Parents)
    {
        UProperty* Property = Parent.Property;
        if (Parent.ArrayIndex != 0 || Property->Offset + Property->GetSize() > Size)
        {
            continue;
        }
        uint8* Shadow = StaticBuffer.GetData() + Property->Offset;
        Property->InitializeValue(Shadow);
        if (Source != nullptr)
        {
            Property->CopyCompleteValue(Shadow, Source + Property->Offset);
        }
    }
    ChangeTracker = Tracker;
    // With flags 0 only conditions that pass without any flag become active: None, SkipOwner,
    // AutonomousOnly and Custom, each still subject to the tracker's Active flag.
    RebuildActiveConditions(0);
}

// Rebuilds this connection's list of conditional parents to compare. A parent the tracker does not
// cover, or any parent when there is no tracker, counts as active.
void FRepObjectState::RebuildActiveConditions(uint32 RepFlags)
{
    ActiveConditional.Empty();
    for (const FRepLifetimeEntry& Entry : RepLayout->ConditionalLifetime)
    {
        const bool bActive = !ChangeTracker.IsValid() || !ChangeTracker->Parents.IsValidIndex(Entry.ParentIndex) ||
                             ChangeTracker->Parents[Entry.ParentIndex].Active;
        if (bActive && ConditionPasses(Entry.Condition, RepFlags))
        {
            ActiveConditional.Add(Entry.ParentIndex);
        }
    }
    LastRepFlags = RepFlags;
}

// ---------------------------------------------------------------------------------------
// Comparison

void FRepObjectState::CompareCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Shadow, const uint8* Data,
                                        TArray<uint16>& Out, int32& Handle) const
{
    // Appends to Out the handle of each command whose value differs from the shadow, with Handle
    // counting every command, arrays included. A null Shadow, as for array elements past the old
    // count, reports every command as changed.
    const FRepLayout& Layout = *RepLayout;
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;)
    {
        const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
        // Handle advances before the test so the numbering matches AddPropertyCommands_r, where
        // each command and each array takes one handle.
        ++Handle;
        if (Cmd.Type == ERepCmdType::DynamicArray)
        {
            CompareArray(Shadow != nullptr ? ArrayAt(Shadow, Cmd) : nullptr, ArrayAt(Data, Cmd), Out, CmdIndex,
                         uint16(Handle));
            CmdIndex = Cmd.EndCmd;
            continue;
        }
        if (Shadow == nullptr || !Layout.PropertiesAreIdentical(Cmd, Shadow + Cmd.Offset, Data + Cmd.Offset))
        {
            Out.Add(uint16(Handle));
        }
        ++CmdIndex;
    }
}

// Adds one array entry to Out as handle, nested length, nested handles, 0. Nested handles restart
// at 0 for the array and run on across elements. Example: with two inner handles per element, a
// change in the second field of element 1 gives nested handle 4, so an array at handle 3 adds 3,
// 1, 4, 0.
void FRepObjectState::CompareArray(const FScriptArray* Shadow, const FScriptArray* Data, TArray<uint16>& Out,
                                   int32 CmdIndex, uint16 Handle) const
{
    const FRepCmd& Cmd = RepLayout->Cmds[CmdIndex];
    // Counts are cut to 16 bits, as on the wire.
    const int32 NumData = uint16(Data->Num());
    const int32 NumShadow = Shadow != nullptr ? uint16(Shadow->Num()) : 0;
    TArray<uint16> Nested;
    int32 NestedHandle = 0;
    for (int32 Element = 0; Element < NumData; ++Element)
    {
        const uint8* ShadowElement =
            Element < NumShadow ? ElementsOf(Shadow) + Element * Cmd.ElementSize : nullptr;
        CompareCommands_r(CmdIndex + 1, Cmd.EndCmd - 1, ShadowElement, ElementsOf(Data) + Element * Cmd.ElementSize,
                          Nested, NestedHandle);
    }
    if (Nested.Num() > 0)
    {
        Out.Add(Handle);
        Out.Add(uint16(Nested.Num()));
        Out.Append(Nested);
        Out.Add(0);
    }
    else if (NumData != NumShadow)
    {
        Out.Add(Handle);
        Out.Add(0);
        Out.Add(0);
    }
}

// Compares the listed parents against the shadow, appending to each parent's Changed list in the
// array passed; the lists are not emptied here. Returns whether any listed parent has entries
// afterwards.
bool FRepObjectState::CompareParentProperties(const uint8* Data, TArray<FRepChangedParent>& TrackerParents,
                                              const TArray<uint16>& ParentList) const
{
    const FRepLayout& Layout = *RepLayout;
    bool bChanged = false;
    for (uint16 ParentIndex : ParentList)
    {
        const FRepParent& Parent = Layout.Parents[ParentIndex];
        TArray<uint16>& Out = TrackerParents[ParentIndex].Changed;
        // Parents with no commands, like custom delta ones, are not walked, but entries they
        // already hold still count.
        if (Parent.CmdStart < Parent.CmdEnd)
        {
            // Handle starts one below the parent's first handle so the walk's first increment
            // lands on it.
            int32 Handle = Layout.Cmds[Parent.CmdStart].RelativeHandle - 1;
            CompareCommands_r(Parent.CmdStart, Parent.CmdEnd, StaticBuffer.GetData(), Data, Out, Handle);
        }
        bChanged |= Out.Num() > 0;
    }
    return bChanged;
}

// ---------------------------------------------------------------------------------------
// History

TArray<uint16> FRepObjectState::MergeChangeLists(const uint8* Object, const TArray<uint16>& A,
                                                 const TArray<uint16>& B) const
{
    // Walks the whole layout against the object's current arrays and takes each handle found in
    // either list, in layout order, then appends the closing 0. Both inputs must be in handle
    // order, as the comparisons produce them.
    TArray<uint16> Out;
    FMergeCursor CursorA{&A, 0};
    FMergeCursor CursorB{&B, 0};
    int32 Handle = 0;
    MergeCommands_r(0, RepLayout->Cmds.Num() - 1, Object, &CursorA, &CursorB, Handle, Out);
    Out.Add(0);
    return Out;
}

void FRepObjectState::MergeCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Data, FMergeCursor* A,
                                      FMergeCursor* B, int32& Handle, TArray<uint16>& Out) const
{
    const FRepLayout& Layout = *RepLayout;
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;)
    {
        const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
        // Closing commands take no handle.
        if (Cmd.Type == ERepCmdType::End)
        {
            ++CmdIndex;
            continue;
        }
        ++Handle;
        const bool bInA = A != nullptr && A->Holds(Handle);
        const bool bInB = B != nullptr && B->Holds(Handle);
        if (Cmd.Type != ERepCmdType::DynamicArray)
        {
            if (bInA || bInB)
            {
                Out.Add(uint16(Handle));
                if (bInA)
                {
                    ++A->Pos;
                }
                if (bInB)
                {
                    ++B->Pos;
                }
            }
            ++CmdIndex;
            continue;
        }
        if (bInA || bInB)
        {
            Out.Add(uint16(Handle));
            // The nested length is known only after the elements are walked, so this slot is
            // patched afterwards.
            const int32 Placeholder = Out.Add(0);
            // Each holding list: handle, nested length, nested list, 0.
            FMergeCursor NestedA;
            FMergeCursor NestedB;
            int32 EndA = 0;
            int32 EndB = 0;
            if (bInA)
            {
                NestedA = FMergeCursor{A->List, A->Pos + 2};
                // The end lies past the handle, the length, the nested entries and the closing 0;
                // at Pos 5 with length 2 the next entry begins at 10.
                EndA = A->Pos + 2 + A->At(A->Pos + 1) + 1;
            }
            if (bInB)
            {
                NestedB = FMergeCursor{B->List, B->Pos + 2};
                EndB = B->Pos + 2 + B->At(B->Pos + 1) + 1;
            }
            const FScriptArray* Array = ArrayAt(Data, Cmd);
            int32 NestedHandle = 0;
            // Elements are walked up to the array's current count; nested handles of elements the
            // array no longer has are not copied, since the cursor jumps to the end afterwards.
            for (int32 Element = 0; Element < Array->Num(); ++Element)
            {
                MergeCommands_r(CmdIndex + 1, Cmd.EndCmd - 1, ElementsOf(Array) + Element * Cmd.ElementSize,
                                bInA ? &NestedA : nullptr, bInB ? &NestedB : nullptr, NestedHandle, Out);
            }
            if (bInA)
            {
                A->Pos = EndA;
            }
            if (bInB)
            {
                B->Pos = EndB;
            }
            Out[Placeholder] = uint16(Out.Num() - Placeholder - 1);
            Out.Add(0);
        }
        CmdIndex = Cmd.EndCmd;
    }
}

// Walks the live ring entries: entries not yet sent are kept, acknowledged ones dropped, and
// entries flagged for resend are merged into OutMerged and dropped. With OutMerged given and a
// full ring, every sent entry is merged and dropped.
void FRepObjectState::UpdateChangelistHistory(const uint8* Object, int32 AckedPacketId, TArray<uint16>* OutMerged)
{
    // Without a list to merge into, a full ring keeps its unacknowledged entries: the next
    // change list takes them over (ReplicateProperties empties a full ring first).
    const bool bFull = OutMerged != nullptr && HistoryEnd - HistoryStart >= MaxChangeHistory;
    if (OutMerged != nullptr && HistoryEnd - HistoryStart > MaxChangeHistory)
    {
        // Never more live entries than the ring holds.
        HistoryStart = HistoryEnd - MaxChangeHistory;
    }
    for (int32 Position = HistoryStart; Position < HistoryEnd; ++Position)
    {
        FRepHistoryEntry& Entry = ChangeHistory[Position % MaxChangeHistory];
        if (Entry.PacketIdFirst == -1)
        {
            continue;
        }
        // Example: an entry sent in packets 10 to 12 stays while the acknowledged id is below 12,
        // unless a loss flagged it.
        if (AckedPacketId < Entry.PacketIdLast && !Entry.Resend && !bFull)
        {
            continue;
        }
        if (Entry.Resend || bFull)
        {
            if (OutMerged != nullptr)
            {
                *OutMerged = MergeChangeLists(Object, *OutMerged, Entry.Changed);
            }
            if (Entry.Resend)
            {
                Entry.Resend = false;
                --NumNaks;
            }
        }
        Entry.Changed.Empty();
        Entry.PacketIdFirst = -1;
        Entry.PacketIdLast = -1;
        ++HistoryStart;
    }
    const int32 Live = HistoryEnd - HistoryStart;
    // Positions return to the range 0 to MaxChangeHistory - 1 with the count kept; with 32 slots,
    // start 35 and end 37 become 3 and 5.
    HistoryStart = ((HistoryStart % MaxChangeHistory) + MaxChangeHistory) % MaxChangeHistory;
    HistoryEnd = HistoryStart + Live;
}

// Gives each entry not yet sent the packet range it went out in. Unreliable sends made before the
// open is acknowledged are also copied to PreOpenAckHistory, which ReplicateProperties merges into
// a later send once OpenAcked is set.
void FRepObjectState::StampSentHistory(int32 PacketIdFirst, int32 PacketIdLast, bool bReliable)
{
    for (int32 Position = HistoryStart; Position < HistoryEnd; ++Position)
    {
        FRepHistoryEntry& Entry = ChangeHistory[Position % MaxChangeHistory];
        if (Entry.PacketIdFirst != -1)
        {
            continue;
        }
        Entry.PacketIdFirst = PacketIdFirst;
        Entry.PacketIdLast = PacketIdLast;
        if (!bReliable && !OpenAcked)
        {
            PreOpenAckHistory.Add(Entry);
        }
    }
}

// Flags each sent entry whose packet range contains PacketId for resend; an entry already flagged
// is not counted twice in NumNaks.
void FRepObjectState::MarkNakedHistory(int32 PacketId)
{
    for (int32 Position = HistoryStart; Position < HistoryEnd; ++Position)
    {
        FRepHistoryEntry& Entry = ChangeHistory[Position % MaxChangeHistory];
        if (Entry.Resend || Entry.PacketIdFirst == -1)
        {
            continue;
        }
        if (Entry.PacketIdFirst <= PacketId && PacketId <= Entry.PacketIdLast)
        {
            Entry.Resend = true;
            ++NumNaks;
        }
    }
}

// True only when nothing is pending: no live history, no resends, the open acknowledged and no
// pre-open entries left. A null state cannot go dormant.
bool FRepObjectState::CanGoDormant(const FRepObjectState* State)
{
    if (State == nullptr)
    {
        return false;
    }
    return State->HistoryStart == State->HistoryEnd && State->NumNaks <= 0 && State->OpenAcked &&
           State->PreOpenAckHistory.Num() == 0;
}

// ---------------------------------------------------------------------------------------
// Sending

bool FRepObjectState::ReplicateProperties(UObject* Object, UClass* Class, FRepSendChannel& Channel,
                                          FPackageMapBitWriter& Writer, uint32 RepFlags,
                                          bool& bInOutContentBlockWritten)
{
    (void)Class;
    // Compares the object with this connection's shadow, turns the changes plus any resends into a
    // new history entry and writes it. The unconditional comparison is shared through the tracker
    // by each connection replicating the object in the same frame; conditional parents are
    // compared per connection. Returns false when nothing is written.
    FRepLayout& Layout = *RepLayout;
    FRepChangeTracker& Tracker = *ChangeTracker;
    const uint8* Data = reinterpret_cast<const uint8*>(Object);
    const int32 Frame = Channel.ReplicationFrame;

    // Active conditions depend on the connection's flags and the tracker's Active flags, so the
    // list is rebuilt when either changed since the last call.
    if (RepFlags != LastRepFlags || Tracker.ActiveChangeCount != LastActiveChangeCount)
    {
        RebuildActiveConditions(RepFlags);
        LastActiveChangeCount = Tracker.ActiveChangeCount;
    }

    const int32 Mode = AllowPropertySkipping();
    // A fresh comparison is needed when skipping is off, LastCompareFrame is 0, the frame moved
    // on, or this state's base frame differs from the one the shared result was made against.
    if (Mode < 1 || LastCompareFrame == 0 || Tracker.LastCompareDriverFrame != Frame ||
        Tracker.LastCompareBaseFrame != LastCompareFrame)
    {
        Tracker.LastCompareDriverFrame = Frame;
        Tracker.LastCompareBaseFrame = LastCompareFrame;
        Tracker.LastCompareState = this;
        // The lists hold the earlier comparison's results; if it found nothing they are already
        // empty.
        if (Tracker.LastCompareFoundChanges)
        {
            for (uint16 ParentIndex : Layout.UnconditionalLifetime)
            {
                Tracker.Parents[ParentIndex].Changed.Empty();
            }
        }
        Tracker.LastCompareFoundChanges = CompareParentProperties(Data, Tracker.Parents, Layout.UnconditionalLifetime);
    }
    else if (Mode == 2)
    {
        // Mode 2 repeats the comparison into separate lists and halts on any difference in the
        // result, a count or a handle, after logging the values.
        TArray<FRepChangedParent> Repeated;
        Repeated.SetNum(Tracker.Parents.Num());
        const bool bRepeated = CompareParentProperties(Data, Repeated, Layout.UnconditionalLifetime);
        const TCHAR* Failure = nullptr;
        if (bRepeated != Tracker.LastCompareFoundChanges)
        {
            Failure = TEXT("ReplicateProperties: Compare result mismatch: %s");
        }
        for (uint16 ParentIndex : Layout.UnconditionalLifetime)
        {
            if (Failure != nullptr)
            {
                break;
            }
            const TArray<uint16>& Shared = Tracker.Parents[ParentIndex].Changed;
            const TArray<uint16>& Again = Repeated[ParentIndex].Changed;
            if (Shared.Num() != Again.Num())
            {
                Failure = TEXT("ReplicateProperties: Compare count mismatch: %s");
                break;
            }
            for (int32 Index = 0; Index < Shared.Num(); ++Index)
            {
                if (Shared[Index] != Again[Index])
                {
                    Failure = TEXT("ReplicateProperties: Compare changelist value mismatch: %s");
                    break;
                }
            }
        }
        if (Failure != nullptr)
        {
            LogChangeListMismatches(Object, Tracker.Parents, Repeated);
            LowLevelFatalError(__FILE__, __LINE__, Failure, *Object->GetName());
        }
    }
    LastCompareFrame = Frame;

    // Conditional changes are appended to the tracker lists for this connection alone and emptied
    // again below after copying.
    const bool bConditionalChanges = CompareParentProperties(Data, Tracker.Parents, ActiveConditional);
    const bool bChanges = Tracker.LastCompareFoundChanges || bConditionalChanges;
    // Entries sent unreliably before the open was acknowledged go again once it is.
    const bool bPreOpenResend = OpenAcked && PreOpenAckHistory.Num() > 0;

    // With nothing new, no resend and no pre-open entries, acknowledged entries are still pruned
    // but nothing is written.
    if (!bChanges && NumNaks <= 0 && !bPreOpenResend)
    {
        UpdateChangelistHistory(Data, Channel.LastAckedPacketId, nullptr);
        return false;
    }

    // A ring left full by sends without changes hands its entries to this list.
    TArray<uint16> Carried;
    // A full ring is emptied into Carried first, so the slot about to be taken does not overwrite
    // a live entry.
    if (HistoryEnd - HistoryStart >= MaxChangeHistory)
    {
        UpdateChangelistHistory(Data, Channel.LastAckedPacketId, &Carried);
    }

    // The new entry takes the slot after the live range; its packet ids stay -1 until
    // StampSentHistory.
    FRepHistoryEntry& Entry = ChangeHistory[HistoryEnd % MaxChangeHistory];
    ++HistoryEnd;
    Entry.Changed.Empty();
    Entry.PacketIdFirst = -1;
    Entry.PacketIdLast = -1;
    Entry.Resend = false;

    if (bChanges)
    {
        // Parent lists are joined in parent order, and handles increase with parent index, so the
        // result stays in handle order as MergeChangeLists needs. Unconditional lists are kept for
        // other connections in this frame.
        for (int32 ParentIndex = 0; ParentIndex < Layout.Parents.Num(); ++ParentIndex)
        {
            TArray<uint16>& Changed = Tracker.Parents[ParentIndex].Changed;
            Entry.Changed.Append(Changed);
            if (Layout.Parents[ParentIndex].Flags & RepParent_Conditional)
            {
                Changed.Empty();
            }
        }
        Entry.Changed.Add(0);
    }

    if (HistoryEnd - HistoryStart == MaxChangeHistory)
    {
        VT_LOG(LogRep, Verbose, TEXT("FRepLayout::UpdateChangelistHistory: History overflow, forcing history dump %s"),
               *Object->GetName());
    }
    // Pending resends are merged into the new entry, which has no packet ids yet and so stays in
    // the ring.
    UpdateChangelistHistory(Data, Channel.LastAckedPacketId, &Entry.Changed);
    if (Carried.Num() > 0)
    {
        Entry.Changed = MergeChangeLists(Data, Entry.Changed, Carried);
    }

    if (bPreOpenResend)
    {
        for (const FRepHistoryEntry& PreOpen : PreOpenAckHistory)
        {
            Entry.Changed = MergeChangeLists(Data, Entry.Changed, PreOpen.Changed);
        }
        PreOpenAckHistory.Empty();
    }

    if (!bInOutContentBlockWritten)
    {
        Channel.BeginContentBlock(Object, Writer);
        bInOutContentBlockWritten = true;
    }

    // The header names the object's properties through the first non-custom parent; Role and
    // RemoteRole are written as each other, since the receiver swaps them.
    UProperty* HeaderProperty =
        Layout.Parents.IsValidIndex(Layout.FirstNonCustomParent) ? Layout.Parents[Layout.FirstNonCustomParent].Property
                                                                  : nullptr;
    if (HeaderProperty != nullptr)
    {
        if (HeaderProperty->GetFName() == FName(TEXT("Role")) && Channel.RemoteRoleProperty != nullptr)
        {
            HeaderProperty = Channel.RemoteRoleProperty;
        }
        else if (HeaderProperty->GetFName() == FName(TEXT("RemoteRole")) && Channel.RoleProperty != nullptr)
        {
            HeaderProperty = Channel.RoleProperty;
        }
    }
    const FNetFieldEntry* FieldEntry =
        Channel.FieldTable != nullptr && HeaderProperty != nullptr ? Channel.FieldTable->FindEntry(HeaderProperty) : nullptr;
    // Without a header field nothing is written and the writer is failed.
    if (FieldEntry == nullptr)
    {
        VT_LOG(LogRep, Error, TEXT("ReplicateProperties: %s has no network field to name its properties"),
               *Object->GetName());
        Writer.SetError();
        return false;
    }
    uint32 FieldIndex = uint32(FieldEntry->FieldNetIndex);
    // The field index is written with a bound of the table's highest index plus one.
    Writer.SerializeInt(FieldIndex, uint32(Channel.FieldTable->GetMaxIndex() + 1));

    WriteChangedProperties(Data, Writer, Entry.Changed);
    return true;
}

// Stream layout: one checksum bit, then for each changed handle its packed value, an optional
// marker and the value; arrays send their count and a nested stream closed by a packed 0. A packed
// 0 ends the stream, followed by a marker in checksum mode.
void FRepObjectState::WriteChangedProperties(const uint8* Object, FPackageMapBitWriter& Writer,
                                             const TArray<uint16>& Changed)
{
    const bool bChecksum = DoPropertyChecksum();
    uint8 ChecksumBit = bChecksum ? 1 : 0;
    Writer.SerializeBits(&ChecksumBit, 1);
    int32 Cursor = 0;
    int32 Handle = 0;
    WriteCommands_r(0, RepLayout->Cmds.Num() - 1, Object, StaticBuffer.GetData(), Writer, Changed, Cursor, Handle,
                    bChecksum);
    uint32 Terminator = 0;
    Writer.SerializePackedInt(Terminator);
    if (bChecksum)
    {
        WriteMarker(Writer);
    }
}

// Writes the commands whose handle is at Changed[Cursor], advancing Cursor, and copies each
// written value into the shadow so later comparisons start from what was sent. Handles not listed
// are skipped, whole arrays included.
bool FRepObjectState::WriteCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Data, uint8* Shadow,
                                      FPackageMapBitWriter& Writer, const TArray<uint16>& Changed, int32& Cursor,
                                      int32& Handle, bool bChecksum)
{
    const FRepLayout& Layout = *RepLayout;
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd && !Writer.HasError();)
    {
        const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
        if (Cmd.Type == ERepCmdType::End)
        {
            ++CmdIndex;
            continue;
        }
        ++Handle;
        const bool bMatch = Cursor < Changed.Num() && Changed[Cursor] == Handle;
        if (!bMatch)
        {
            CmdIndex = Cmd.Type == ERepCmdType::DynamicArray ? int32(Cmd.EndCmd) : CmdIndex + 1;
            continue;
        }
        uint32 WireHandle = uint32(Handle);
        Writer.SerializePackedInt(WireHandle);
        if (bChecksum)
        {
            WriteMarker(Writer);
        }
        if (Cmd.Type != ERepCmdType::DynamicArray)
        {
            ++Cursor;
            void* Value = const_cast<uint8*>(Data) + Cmd.Offset;
            Cmd.Property->NetSerializeValue(Writer, Writer.PackageMap, Value);
            Cmd.Property->CopySingleValue(Shadow + Cmd.Offset, Value);
            if (bChecksum)
            {
                SerializeReadWritePropertyChecksum(Cmd, CmdIndex, Value, Writer);
            }
            ++CmdIndex;
            continue;
        }

        // For an array, Cursor points at its handle, the length follows, and the entry ends after
        // its closing 0, where Cursor is set once the elements are written.
        const int32 NestedLength = Cursor + 1 < Changed.Num() ? Changed[Cursor + 1] : 0;
        const int32 NestedEnd = Cursor + 2 + NestedLength + 1;
        Cursor += 2;
        const FScriptArray* Array = ArrayAt(Data, Cmd);
        if (!RepArrayWithinLimits(Cmd, Array->Num()))
        {
            Writer.SetError();
            return false;
        }
        uint16 Count = uint16(Array->Num());
        Writer << Count;
        // The shadow array is resized to the sent count so its elements line up with the object's
        // for the next comparison.
        FScriptArray* ShadowArray = ArrayAt(Shadow, Cmd);
        if (ShadowArray->Num() != Count)
        {
            ResizeRepArray(Cmd, ShadowArray, Count);
        }
        int32 NestedHandle = 0;
        // Every element is walked, but only listed nested handles produce output; NestedHandle
        // runs on across elements as in CompareArray.
        for (int32 Element = 0; Element < Count; ++Element)
        {
            WriteCommands_r(CmdIndex + 1, Cmd.EndCmd - 1, ElementsOf(Array) + Element * Cmd.ElementSize,
                            ElementsOf(ShadowArray) + Element * Cmd.ElementSize, Writer, Changed, Cursor, NestedHandle,
                            bChecksum);
        }
        Cursor = NestedEnd;
        uint32 NestedTerminator = 0;
        Writer.SerializePackedInt(NestedTerminator);
        if (bChecksum)
        {
            WriteMarker(Writer);
        }
        CmdIndex = Cmd.EndCmd;
    }
    return !Writer.HasError();
}

// ---------------------------------------------------------------------------------------
// Receiving

bool FRepObjectState::ReadNextHandle(FReadContext& Context, uint32& OutHandle)
{
    // Reads the next packed handle, 0 ending a list, and in checksum mode the marker after it;
    // false once the reader has failed.
    FPackageMapBitReader& Reader = *Context.Reader;
    OutHandle = 0;
    Reader.SerializePackedInt(OutHandle);
    if (Context.bChecksum)
    {
        uint32 Marker = 0;
        Reader << Marker;
        if (!Reader.HasError() && Marker != RepChecksumMarker)
        {
            VT_LOG(LogRep, Warning, TEXT("ReadChangedProperties: bad marker 0x%08X in the stream of %s"), Marker,
                   *Context.Object->GetName());
            Reader.SetError();
        }
    }
    return !Reader.HasError();
}

bool FRepObjectState::ReadChangedProperties(UObject* Object, FPackageMapBitReader& Reader, bool& bOutHasUnmapped)
{
    // Applies a stream from WriteChangedProperties to the object and its shadow. The first handle
    // is read ahead and each property read consumes the next, so a correct stream leaves 0
    // waiting. Handles must ascend because the walk only moves forward: a stream giving 2 then 1
    // passes 1 with no match and fails.
    bOutHasUnmapped = false;
    FReadContext Context;
    Context.Object = Object;
    Context.Reader = &Reader;
    uint8 ChecksumBit = 0;
    Reader.SerializeBits(&ChecksumBit, 1);
    Context.bChecksum = ChecksumBit != 0;

    uint32 WaitingHandle = 0;
    if (Reader.HasError() || !ReadNextHandle(Context, WaitingHandle))
    {
        return false;
    }
    int32 Handle = 0;
    uint8* Data = reinterpret_cast<uint8*>(Object);
    // At the top level the object itself is the base for the keys of unresolved references.
    if (!ReadCommands_r(Context, 0, RepLayout->Cmds.Num() - 1, Data, StaticBuffer.GetData(), Data, GuidReferencesMap,
                        Handle, WaitingHandle))
    {
        return false;
    }
    if (WaitingHandle != 0)
    {
        VT_LOG(LogRep, Warning, TEXT("ReadChangedProperties: handle %u matches no property of %s"), WaitingHandle,
               *Object->GetName());
        Reader.SetError();
        return false;
    }
    // In checksum mode the end marker was read with the terminating 0.
    if (Reader.HasError())
    {
        return false;
    }
    bOutHasUnmapped = Context.bHasUnmapped;
    return true;
}

bool FRepObjectState::ReadCommands_r(FReadContext& Context, int32 FirstCmd, int32 EndCmd, uint8* Data, uint8* Shadow,
                                     uint8* BlockBase, FRepGuidReferencesMap& GuidMap, int32& Handle,
                                     uint32& WaitingHandle)
{
    const FRepLayout& Layout = *RepLayout;
    // The walk ends early once the list's closing 0 has been read.
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd && WaitingHandle != 0;)
    {
        const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
        if (Cmd.Type == ERepCmdType::End)
        {
            ++CmdIndex;
            continue;
        }
        ++Handle;
        if (uint32(Handle) == WaitingHandle)
        {
            const bool bRead = Cmd.Type == ERepCmdType::DynamicArray
                                   ? ReadArray(Context, CmdIndex, Data, Shadow, BlockBase, GuidMap, WaitingHandle)
                                   : ReadProperty(Context, CmdIndex, Data, Shadow, BlockBase, GuidMap, WaitingHandle);
            if (!bRead)
            {
                return false;
            }
        }
        CmdIndex = Cmd.Type == ERepCmdType::DynamicArray ? int32(Cmd.EndCmd) : CmdIndex + 1;
    }
    return !Context.Reader->HasError();
}

bool FRepObjectState::ReadProperty(FReadContext& Context, int32 CmdIndex, uint8* Data, uint8* Shadow,
                                   uint8* BlockBase, FRepGuidReferencesMap& GuidMap, uint32& WaitingHandle)
{
    const FRepLayout& Layout = *RepLayout;
    const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
    // When the parent is paired with its role counterpart, the value is stored in the
    // counterpart's first command, while notifies and comparison still use this command.
    const FRepParent& Parent = Layout.Parents[Cmd.ParentIndex];
    const FRepCmd& Target =
        Parent.RoleSwapIndex != -1 ? Layout.Cmds[Layout.Parents[Parent.RoleSwapIndex].CmdStart] : Cmd;
    FPackageMapBitReader& Reader = *Context.Reader;
    UPackageMap* Map = Reader.PackageMap;

    if (Map != nullptr)
    {
        // Unresolved tracking is reset and switched on just around this value, so the GUIDs
        // gathered belong to it alone.
        Map->ResetUnresolvedTracking();
        Map->SetTrackUnresolved(true);
    }
    const FBitReaderSavepoint Start(Reader);
    const int64 StartBits = Reader.GetPosBits();

    uint8* Value = Data + Target.Offset;
    if (Parent.Property->HasAnyPropertyFlags(CPF_RepNotify))
    {
        // The shadow takes the current value before reading, so it then holds the previous value,
        // which the comparison and InvokeRepNotifies use. RepNotifyCondition 1 queues the notify
        // even without a change.
        uint8* Previous = Shadow + Cmd.Offset;
        Cmd.Property->CopySingleValue(Previous, Value);
        Cmd.Property->NetSerializeValue(Reader, Map, Value);
        if (!Reader.HasError() &&
            (Parent.RepNotifyCondition == 1 || !Layout.PropertiesAreIdentical(Cmd, Previous, Value)))
        {
            AddRepNotify(Parent.Property);
        }
    }
    else
    {
        Cmd.Property->NetSerializeValue(Reader, Map, Value);
    }

    // The key is the value's offset from BlockBase: the object at top level, the start of the
    // element data inside arrays.
    const int32 Key = int32(Value - BlockBase);
    const TArray<FNetworkGUID>* Unresolved = Map != nullptr ? Map->GetTrackedUnresolvedGUIDs() : nullptr;
    // A value that resolved fully, or a failed read, drops any earlier pending entry for the same
    // place.
    if (Unresolved == nullptr || Unresolved->Num() == 0 || Reader.HasError())
    {
        GuidMap.Remove(Key);
    }
    else
    {
        FRepGuidReferences& References = GuidMap.FindOrAdd(Key);
        References.UnmappedGUIDs = *Unresolved;
        // The value's bits are kept so UpdateUnmapped_r can read it again once its GUIDs resolve.
        Start.CopyReadBits(Reader, References.Buffer);
        References.NumBufferBits = int32(Reader.GetPosBits() - StartBits);
        References.Array.Reset();
        References.ParentIndex = Cmd.ParentIndex;
        References.CmdIndex = CmdIndex;
        Context.bHasUnmapped = true;
    }
    if (Map != nullptr)
    {
        Map->SetTrackUnresolved(false);
        Map->ResetUnresolvedTracking();
    }

    if (Context.bChecksum && !Reader.HasError() && !SerializeReadWritePropertyChecksum(Cmd, CmdIndex, Value, Reader))
    {
        return false;
    }
    if (Reader.HasError())
    {
        return false;
    }
    return ReadNextHandle(Context, WaitingHandle);
}

bool FRepObjectState::ReadArray(FReadContext& Context, int32 CmdIndex, uint8* Data, uint8* Shadow, uint8* BlockBase,
                                FRepGuidReferencesMap& GuidMap, uint32& WaitingHandle)
{
    // Reads an array entry: the 16-bit count, then a nested handle list closed by 0. The count is
    // checked against the send limits before either array is resized, and the object and shadow
    // arrays are both resized to it.
    const FRepLayout& Layout = *RepLayout;
    const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
    const FRepParent& Parent = Layout.Parents[Cmd.ParentIndex];
    FPackageMapBitReader& Reader = *Context.Reader;

    uint16 Count = 0;
    Reader << Count;
    uint32 NestedWaiting = 0;
    // The first nested handle may already be 0 when only the size changed.
    if (Reader.HasError() || !ReadNextHandle(Context, NestedWaiting))
    {
        return false;
    }
    if (!RepArrayWithinLimits(Cmd, Count))
    {
        Reader.SetError();
        return false;
    }

    FScriptArray* ObjectArray = ArrayAt(Data, Cmd);
    FScriptArray* ShadowArray = ArrayAt(Shadow, Cmd);
    const int32 Key = int32(reinterpret_cast<uint8*>(ObjectArray) - BlockBase);
    // Arrays get a nested map of pending references keyed by offsets within their element data.
    FRepGuidReferences& References = GuidMap.FindOrAdd(Key);
    if (!References.Array.IsValid())
    {
        References.Array = MakeShared<FRepGuidReferencesMap>();
        References.ParentIndex = Cmd.ParentIndex;
        References.CmdIndex = CmdIndex;
    }
    // The entry may move when the map grows during the nested walk; keep the nested map.
    TSharedPtr<FRepGuidReferencesMap> NestedMap = References.Array;

    // A notify is queued when the count changes or condition 1 asks for every receive; changed
    // elements queue it through ReadProperty.
    if (Parent.Property->HasAnyPropertyFlags(CPF_RepNotify) &&
        (Count != ShadowArray->Num() || Parent.RepNotifyCondition == 1))
    {
        AddRepNotify(Parent.Property);
    }
    if (ObjectArray->Num() != Count)
    {
        ResizeRepArray(Cmd, ObjectArray, Count);
    }
    if (ShadowArray->Num() != Count)
    {
        ResizeRepArray(Cmd, ShadowArray, Count);
    }

    int32 NestedHandle = 0;
    // Elements after the one whose walk read the closing 0 are not visited.
    for (int32 Element = 0; Element < Count && NestedWaiting != 0; ++Element)
    {
        if (!ReadCommands_r(Context, CmdIndex + 1, Cmd.EndCmd - 1, ElementsOf(ObjectArray) + Element * Cmd.ElementSize,
                            ElementsOf(ShadowArray) + Element * Cmd.ElementSize, ElementsOf(ObjectArray), *NestedMap,
                            NestedHandle, NestedWaiting))
        {
            return false;
        }
    }
    // If all elements were walked and a handle remains, the nested list named a handle beyond the
    // array's commands.
    if (NestedWaiting != 0)
    {
        VT_LOG(LogRep, Warning, TEXT("ReadChangedProperties: the list of array %s does not end (handle %u)"),
               *Cmd.Property->GetName(), NestedWaiting);
        Reader.SetError();
        return false;
    }
    return ReadNextHandle(Context, WaitingHandle);
}

void FRepObjectState::AddRepNotify(UProperty* Property)
{
    // Each property is queued once however many of its values changed.
    RepNotifies.AddUnique(Property);
}

void FRepObjectState::InvokeRepNotifies(UObject* Object)
{
    // Calls each queued property's notify function, then clears the queue. A function without
    // parameters gets a zeroed block of at least one byte. A function with one parameter, after
    // kind, size and both bounds are checked, gets the shadow's copy of the property, which
    // ReadProperty filled with the value held before the last receive.
    for (UProperty* Property : RepNotifies)
    {
        UFunction* Function = Object->FindFunction(Property->RepNotifyFunc);
        if (Function == nullptr)
        {
            // Classes may come from package files: a missing function is their fault, not ours.
            VT_LOG(LogRep, Error, TEXT("InvokeRepNotifies: %s has no notify function %s for %s"), *Object->GetName(),
                   *Property->RepNotifyFunc.ToString(), *Property->GetName());
            continue;
        }
        TArray<UProperty*> Parameters;
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Parameter = Cast<UProperty>(Field);
            if (Parameter != nullptr && Parameter->HasAnyPropertyFlags(CPF_Parm))
            {
                Parameters.Add(Parameter);
            }
        }
        if (Parameters.Num() == 0)
        {
            TArray<uint8> Block;
            Block.AddZeroed(Function->ParamBlockSize > 0 ? Function->ParamBlockSize : 1);
            Object->ProcessEvent(Function, Block.GetData());
        }
        else if (Parameters.Num() == 1)
        {
            UProperty* Parameter = Parameters[0];
            if (!Parameter->IsSameKindAs(Property) || Parameter->GetSize() != Property->GetSize() ||
                Parameter->Offset + Parameter->GetSize() > Function->ParamBlockSize ||
                Property->Offset + Property->GetSize() > StaticBuffer.Num())
            {
                VT_LOG(LogRep, Error, TEXT("InvokeRepNotifies: the parameter of %s does not take a value of %s"),
                       *Function->GetName(), *Property->GetName());
                continue;
            }
            TArray<uint8> Block;
            Block.AddZeroed(Function->ParamBlockSize);
            uint8* Slot = Block.GetData() + Parameter->Offset;
            Parameter->InitializeValue(Slot);
            Parameter->CopyCompleteValue(Slot, StaticBuffer.GetData() + Property->Offset);
            Object->ProcessEvent(Function, Block.GetData());
            // The parameter copy is destroyed after the call; the block itself is freed with the
            // array.
            Parameter->DestroyValue(Slot);
        }
    }
    RepNotifies.Empty();
}

void FRepObjectState::UpdateUnmappedObjects(UPackageMap* Map, UObject* Object, bool& bOutSomeObjectsWereMapped,
                                            bool& bOutHasMoreUnmapped)
{
    // Retries properties whose object references were unresolved when received, starting at the
    // object's own map; both flags are reset first.
    bOutSomeObjectsWereMapped = false;
    bOutHasMoreUnmapped = false;
    UpdateUnmapped_r(GuidReferencesMap, Map, Object, StaticBuffer.GetData(), reinterpret_cast<uint8*>(Object),
                     StaticBuffer.Num(), bOutSomeObjectsWereMapped, bOutHasMoreUnmapped);
}

void FRepObjectState::UpdateUnmapped_r(FRepGuidReferencesMap& GuidMap, UPackageMap* Map, UObject* Object,
                                       uint8* Shadow, uint8* Data, int32 MaxOffset, bool& bOutSomeMapped,
                                       bool& bOutHasMore)
{
    // Walks one level of pending references and recurses into arrays with their element data as
    // base. Keys at or past MaxOffset, like elements cut off by a shrink, are dropped. Example:
    // shadow 3 elements, object 5, ElementSize 16 give a bound of 48 for the nested keys.
    const FRepLayout& Layout = *RepLayout;
    TArray<int32> Removed;
    for (auto& Pair : GuidMap)
    {
        const int32 Key = Pair.Key;
        FRepGuidReferences& References = Pair.Value;
        if (Key < 0 || Key >= MaxOffset || !Layout.Cmds.IsValidIndex(References.CmdIndex))
        {
            VT_LOG(LogRep, Verbose,
                   TEXT("UpdateUnmappedObjects_r: REMOVED unmapped property: AbsOffset >= MaxAbsOffset. Offset: %i"), Key);
            Removed.Add(Key);
            continue;
        }
        const FRepCmd& Cmd = Layout.Cmds[References.CmdIndex];
        if (References.Array.IsValid())
        {
            FScriptArray* ShadowArray = reinterpret_cast<FScriptArray*>(Shadow + Key);
            FScriptArray* ObjectArray = reinterpret_cast<FScriptArray*>(Data + Key);
            const int32 Common = ShadowArray->Num() < ObjectArray->Num() ? ShadowArray->Num() : ObjectArray->Num();
            const int32 Bound = Common * Cmd.ElementSize;
            UpdateUnmapped_r(*References.Array, Map, Object, ElementsOf(ShadowArray), ElementsOf(ObjectArray), Bound,
                             bOutSomeMapped, bOutHasMore);
            if (References.Array->Num() == 0)
            {
                Removed.Add(Key);
            }
            continue;
        }

        bool bMapped = false;
        // GUIDs are scanned from the end so RemoveAt leaves the remaining indices valid; broken
        // ones are given up and resolved ones removed.
        for (int32 Index = References.UnmappedGUIDs.Num() - 1; Index >= 0; --Index)
        {
            const FNetworkGUID Guid = References.UnmappedGUIDs[Index];
            if (Map->IsNetGUIDBroken(Guid, false))
            {
                VT_LOG(LogRep, Warning, TEXT("UpdateUnmappedObjects_r: Broken GUID. NetGuid: %u"), Guid.Value);
                References.UnmappedGUIDs.RemoveAt(Index);
            }
            else if (Map->GetObjectFromNetGUID(Guid) != nullptr)
            {
                References.UnmappedGUIDs.RemoveAt(Index);
                bMapped = true;
            }
        }

        if (bMapped)
        {
            // PreNetReceive runs once per update, before the first value is read again.
            if (!bOutSomeMapped)
            {
                Object->PreNetReceive();
                bOutSomeMapped = true;
            }
            const FRepParent& Parent = Layout.Parents[References.ParentIndex];
            const bool bNotify = Parent.Property->HasAnyPropertyFlags(CPF_RepNotify);
            if (bNotify)
            {
                // As in ReadProperty, the shadow first takes the current value so the notify check
                // compares old and new.
                Cmd.Property->CopySingleValue(Shadow + Key, Data + Key);
            }
            // The stored bits are read again in full; GUIDs still unresolved stay in the list and
            // keep the entry alive.
            FPackageMapBitReader Reader(Map, References.Buffer.GetData(), References.NumBufferBits);
            Cmd.Property->NetSerializeValue(Reader, Map, Data + Key);
            if (bNotify &&
                (Parent.RepNotifyCondition == 1 || !Layout.PropertiesAreIdentical(Cmd, Shadow + Key, Data + Key)))
            {
                AddRepNotify(Parent.Property);
            }
        }

        if (References.UnmappedGUIDs.Num() == 0)
        {
            Removed.Add(Key);
        }
        else
        {
            bOutHasMore = true;
        }
    }
    // Removal waits until the iteration over GuidMap is done.
    for (int32 Key : Removed)
    {
        GuidMap.Remove(Key);
    }
}

bool FRepObjectState::DiffCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Shadow, const uint8* Data) const
{
    // Reports whether any command differs from the shadow, with a changed array count or a parent
    // with RepNotifyCondition 1 counting as different. It visits every command without stopping at
    // the first difference.
    const FRepLayout& Layout = *RepLayout;
    bool bDifferent = false;
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;)
    {
        const FRepCmd& Cmd = Layout.Cmds[CmdIndex];
        if (Cmd.Type == ERepCmdType::End)
        {
            ++CmdIndex;
            continue;
        }
        if (Cmd.Type == ERepCmdType::DynamicArray)
        {
            const FScriptArray* ShadowArray = ArrayAt(Shadow, Cmd);
            const FScriptArray* DataArray = ArrayAt(Data, Cmd);
            if (ShadowArray->Num() != DataArray->Num())
            {
                bDifferent = true;
            }
            else
            {
                for (int32 Element = 0; Element < DataArray->Num(); ++Element)
                {
                    bDifferent |= DiffCommands_r(CmdIndex + 1, Cmd.EndCmd - 1,
                                                 ElementsOf(ShadowArray) + Element * Cmd.ElementSize,
                                                 ElementsOf(DataArray) + Element * Cmd.ElementSize);
                }
            }
            CmdIndex = Cmd.EndCmd;
            continue;
        }
        if (Layout.Parents[Cmd.ParentIndex].RepNotifyCondition == 1 ||
            !Layout.PropertiesAreIdentical(Cmd, Shadow + Cmd.Offset, Data + Cmd.Offset))
        {
            bDifferent = true;
        }
        ++CmdIndex;
    }
    return bDifferent;
}

bool FRepObjectState::DiffAgainstShadow(const uint8* Data) const
{
    // The whole-object walk stops before the closing command.
    return DiffCommands_r(0, RepLayout->Cmds.Num() - 1, StaticBuffer.GetData(), Data);
}

void FRepObjectState::LogChangeListMismatches(const UObject* Object, const TArray<FRepChangedParent>& Shared,
                                              const TArray<FRepChangedParent>& Repeated) const
{
    const FRepLayout& Layout = *RepLayout;
    // Other is the state that made the shared comparison; its shadow gives the third value
    // printed.
    const FRepObjectState* Other = ChangeTracker->LastCompareState;
    for (uint16 ParentIndex : Layout.UnconditionalLifetime)
    {
        const bool bShared = Shared[ParentIndex].Changed.Num() > 0;
        const bool bRepeated = Repeated[ParentIndex].Changed.Num() > 0;
        if (!bShared && !bRepeated)
        {
            continue;
        }
        UProperty* Property = Layout.Parents[ParentIndex].Property;
        VT_LOG(LogRep, Warning, TEXT("    Property changed: %s (%s / %s) %s"), *Property->GetName(),
               bRepeated ? TEXT("TRUE") : TEXT("FALSE"), bShared ? TEXT("TRUE") : TEXT("FALSE"),
               Shared[ParentIndex].Changed.Num() == Repeated[ParentIndex].Changed.Num() ? TEXT("<--- SAME")
                                                                                         : TEXT("<--- MISMATCH!"));
        FString FromObject;
        FString FromShadow;
        FString FromOther;
        const uint8* ObjectData = reinterpret_cast<const uint8*>(Object);
        Property->ExportTextItem(FromObject, ObjectData + Property->Offset, nullptr, nullptr, PORT_None);
        Property->ExportTextItem(FromShadow, StaticBuffer.GetData() + Property->Offset, nullptr, nullptr, PORT_None);
        if (Other != nullptr && Property->Offset + Property->ElementSize <= Other->StaticBuffer.Num())
        {
            Property->ExportTextItem(FromOther, Other->StaticBuffer.GetData() + Property->Offset, nullptr, nullptr,
                                     PORT_None);
        }
        VT_LOG(LogRep, Warning, TEXT("      Values: %s, %s, %s"), *FromObject, *FromShadow, *FromOther);
    }
}

// ---------------------------------------------------------------------------------------
// Checksums

bool SerializeReadWritePropertyChecksum(const FRepCmd& Cmd, int32 CmdIndex, void* Value, FArchive& Ar)
{
    // Writes or checks a marker built from the property's name hash, offset and command index, so
    // both ends must agree on the command at this point; a mismatch on reading fails the archive.
    // A CRC of the value's serialized form follows, except for object properties.
    const uint32 NameHash = FChecksums::StringHashIgnoreCase(*Cmd.Property->GetName());
    const uint32 Offset = uint32(Cmd.Offset);
    const uint32 Index = uint32(CmdIndex);
    uint32 Expected = FChecksums::MemCrcLegacy(&NameHash, 4, 0);
    Expected = FChecksums::MemCrcLegacy(&Offset, 4, Expected);
    Expected = FChecksums::MemCrcLegacy(&Index, 4, Expected);

    uint32 Marker = Expected;
    Ar << Marker;
    if (Ar.HasError())
    {
        return false;
    }
    if (Ar.IsLoading() && Marker != Expected)
    {
        VT_LOG(LogRep, Warning, TEXT("SerializeReadWritePropertyChecksum: Property checksum marker failed! [%s]"),
               *Cmd.Property->GetFullName());
        Ar.SetError();
        return false;
    }
    // Object properties get only the marker and no value CRC.
    if (Cmd.Property->IsA(UObjectPropertyBase::StaticClass()))
    {
        return true;
    }

    FBitWriter ValueWriter(0, true);
    if (Ar.IsLoading())
    {
        // Values that do not survive a round trip exactly (quantized ones) are compared in
        // their written form.
        FBitWriter First(0, true);
        Cmd.Property->NetSerializeValue(First, nullptr, Value);
        TArray<uint8> Scratch;
        Scratch.AddZeroed(Cmd.Property->GetSize());
        // Scratch is constructed before being read into and destroyed afterwards, so properties
        // that own memory are built and released like any other value.
        Cmd.Property->InitializeValue(Scratch.GetData());
        FBitReader Back(First.GetData(), First.GetNumBits());
        Cmd.Property->NetSerializeValue(Back, nullptr, Scratch.GetData());
        Cmd.Property->NetSerializeValue(ValueWriter, nullptr, Scratch.GetData());
        Cmd.Property->DestroyValue(Scratch.GetData());
    }
    else
    {
        Cmd.Property->NetSerializeValue(ValueWriter, nullptr, Value);
    }
    // The CRC covers the written bits rounded up to whole bytes.
    uint32 Crc = FChecksums::MemCrcLegacy(ValueWriter.GetData(), int32(ValueWriter.GetNumBytes()), 0);
    Ar << Crc;
    return !Ar.HasError();
}
