// The name table: look-up, addition and creation with the hard-coded names.
//
// A text is stored as 8-bit when every character is below 128, else as UTF-16, so a
// text always has one kind and one hash (the case-insensitive hash of its kind).
//
// Texts are found through a hash index: an open-addressing set of entry pointers with
// linear probing, a power of two in size and never more than half full, so that a
// look-up stays a probe or two however many names exist. Each slot also carries the top
// 16 bits of its entry's hash, so a probe passes over other entries without reading
// them: at a million names the one slot read is the only likely cache miss besides the
// entry that matches. Look-ups probe the index without a lock. Additions take the table lock, probe again (another thread may have added the
// text meanwhile), write the entry completely, publish it with compare-and-swap into its
// slot of the entry array, and only then store it into a free slot of the index.
//
// When the index would fill beyond half, a twice larger one is built beside it under the
// lock and published with one atomic store. The old index is never changed again and
// never freed (a reader may still be probing it); each index keeps a pointer to the one
// it replaced, and together they take less room than the current one. A reader still on
// an old index can only miss a text added after the switch, as it could miss one added a
// moment later; an addition always probes the current index under the lock.
// Entries and chunks are never moved or freed.
#include "UObject/NameTypes.h"

#include "HAL/CriticalSection.h"
#include "HAL/Memory.h"
#include "HAL/MemoryBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CharStringOps.h"
#include "Misc/Checksums.h"
#include "UObject/NameTableRegistrar.h"

#include <new>

constinit FNameTable FNameTable::Instance;

namespace
{
    // The hash and the stored text of each kind.
    template <typename CharType>
    struct TNameKind;

    template <>
    struct TNameKind<ANSICHAR>
    {
        static constexpr bool bIsWide = false;
        static FORCEINLINE uint32 Hash(const ANSICHAR* Text) { return FChecksums::AnsiStringHashIgnoreCase(Text); }
        static FORCEINLINE const ANSICHAR* GetText(const FNameTableEntry* Entry) { return Entry->GetAnsiName(); }
    };

    template <>
    struct TNameKind<TCHAR>
    {
        static constexpr bool bIsWide = true;
        static FORCEINLINE uint32 Hash(const TCHAR* Text) { return FChecksums::StringHashIgnoreCase(Text); }
        static FORCEINLINE const TCHAR* GetText(const FNameTableEntry* Entry) { return Entry->GetWideName(); }
    };

    template <typename CharType>
    int32 TextLength(const CharType* Text)
    {
        int32 Length = 0;
        while (Text[Length] != 0)
        {
            ++Length;
        }
        return Length;
    }
}

struct FNameTable::FHashIndex
{
    // The slot count minus one; the count is a power of two.
    uint32 Mask = 0;
    // 32 minus the log2 of the slot count: the home slot is taken from the top bits of a
    // multiplicative mix of the hash, so that similar texts spread over the whole index.
    uint32 Shift = 0;
    // Slots in use.
    int32 NumUsed = 0;
    // The index this one replaced, or null (kept for readers still probing it).
    FHashIndex* Previous = nullptr;

    static constexpr uint32 InitialSlots = 4096;

    // A slot is 0 when free, else the entry's address in the low 48 bits (user-space
    // addresses of x86-64 Linux fit in 47) and the top 16 bits of its hash above them.
    static constexpr uint64 AddressMask = (uint64(1) << 48) - 1;

    static FORCEINLINE uint64 GetTag(uint32 Hash) { return uint64(Hash >> 16) << 48; }
    static FORCEINLINE FNameTableEntry* GetSlotEntry(uint64 Slot) { return reinterpret_cast<FNameTableEntry*>(UPTRINT(Slot & AddressMask)); }

    FORCEINLINE std::atomic<uint64>* GetSlots() { return reinterpret_cast<std::atomic<uint64>*>(this + 1); }
    FORCEINLINE const std::atomic<uint64>* GetSlots() const { return reinterpret_cast<const std::atomic<uint64>*>(this + 1); }
    FORCEINLINE uint32 GetHomeSlot(uint32 Hash) const { return (Hash * 0x9E3779B1u) >> Shift; }

    // A new empty index of SlotCount slots (a power of two).
    static FHashIndex* Create(uint32 SlotCount, FHashIndex* Previous)
    {
        static_assert(sizeof(FHashIndex) % alignof(std::atomic<uint64>) == 0, "The slots follow the header");
        const SIZE_T Bytes = sizeof(FHashIndex) + SIZE_T(SlotCount) * sizeof(std::atomic<uint64>);
        void* Memory = FMemory::Malloc(Bytes, alignof(FHashIndex));
        FMemory::Memzero(Memory, Bytes);
        FHashIndex* Index = new (Memory) FHashIndex();
        Index->Mask = SlotCount - 1;
        Index->Shift = 32u - uint32(__builtin_ctz(SlotCount));
        Index->Previous = Previous;
        new (Index->GetSlots()) std::atomic<uint64>[SlotCount];
        return Index;
    }

    // Stores Entry into the first free slot of its probe sequence (under the lock).
    void Insert(FNameTableEntry* Entry)
    {
        VT_CHECK((UPTRINT(Entry) & ~UPTRINT(AddressMask)) == 0);
        std::atomic<uint64>* Slots = GetSlots();
        uint32 Slot = GetHomeSlot(Entry->Hash);
        while (Slots[Slot].load(std::memory_order_relaxed) != 0)
        {
            Slot = (Slot + 1) & Mask;
        }
        Slots[Slot].store(uint64(UPTRINT(Entry)) | GetTag(Entry->Hash), std::memory_order_release);
        ++NumUsed;
    }
};

template <typename CharType>
FORCEINLINE FNameTableEntry* FNameTable::FindEntry(const FHashIndex* Index, const CharType* Text, uint32 Hash)
{
    using FKind = TNameKind<CharType>;
    const std::atomic<uint64>* Slots = Index->GetSlots();
    const uint64 Tag = FHashIndex::GetTag(Hash);
    // The index is never more than half full, so a free slot ends every probe.
    for (uint32 Slot = Index->GetHomeSlot(Hash);; Slot = (Slot + 1) & Index->Mask)
    {
        const uint64 Value = Slots[Slot].load(std::memory_order_acquire);
        if (Value == 0)
        {
            return nullptr;
        }
        if ((Value & ~FHashIndex::AddressMask) == Tag)
        {
            FNameTableEntry* Entry = FHashIndex::GetSlotEntry(Value);
            if (Entry->Hash == Hash && Entry->IsWide() == FKind::bIsWide && FCharStringOps::Stricmp(FKind::GetText(Entry), Text) == 0)
            {
                return Entry;
            }
        }
    }
}

FCriticalSection& FNameTable::GetLock()
{
    FCriticalSection* Existing = Lock.load(std::memory_order_acquire);
    if (VT_UNLIKELY(Existing == nullptr))
    {
        // The first thread to publish its lock wins; a loser destroys its own.
        void* Memory = FMemory::Malloc(sizeof(FCriticalSection), alignof(FCriticalSection));
        FCriticalSection* Created = new (Memory) FCriticalSection();
        if (Lock.compare_exchange_strong(Existing, Created, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            Existing = Created;
        }
        else
        {
            Created->~FCriticalSection();
            FMemory::Free(Memory);
        }
    }
    return *Existing;
}

void FNameTable::EnsureChunk(int32 Index)
{
    const int32 ChunkIndex = Index / EntriesPerChunk;
    while (ChunkIndex >= NumChunks.load(std::memory_order_relaxed))
    {
        const int32 Slot = NumChunks.load(std::memory_order_relaxed);
        const SIZE_T ChunkBytes = sizeof(std::atomic<FNameTableEntry*>) * EntriesPerChunk;
        void* Memory = FMemory::Malloc(ChunkBytes);
        FMemory::Memzero(Memory, ChunkBytes);
        std::atomic<FNameTableEntry*>* NewChunk = new (Memory) std::atomic<FNameTableEntry*>[EntriesPerChunk];

        std::atomic<FNameTableEntry*>* Expected = nullptr;
        if (Chunks[Slot].compare_exchange_strong(Expected, NewChunk, std::memory_order_release, std::memory_order_relaxed))
        {
            NumChunks.fetch_add(1, std::memory_order_release);
        }
        else
        {
            FMemory::Free(Memory);
        }
    }
}

void FNameTable::AddToHashIndex(FNameTableEntry* Entry)
{
    FHashIndex* Current = HashIndex.load(std::memory_order_relaxed);
    if (uint32(Current->NumUsed + 1) * 2 > Current->Mask + 1)
    {
        FHashIndex* Grown = FHashIndex::Create((Current->Mask + 1) * 2, Current);
        const std::atomic<uint64>* OldSlots = Current->GetSlots();
        for (uint32 Slot = 0; Slot <= Current->Mask; ++Slot)
        {
            if (const uint64 Value = OldSlots[Slot].load(std::memory_order_relaxed))
            {
                Grown->Insert(FHashIndex::GetSlotEntry(Value));
            }
        }
        HashIndex.store(Grown, std::memory_order_release);
        Current = Grown;
    }
    Current->Insert(Entry);
}

template <typename CharType>
FNameTableEntry* FNameTable::AllocateEntry(int32 Index, const CharType* Text, int32 Length, uint32 Hash)
{
    constexpr bool bIsWide = TNameKind<CharType>::bIsWide;
    const SIZE_T Size = FNameTableEntry::GetPooledSize(Length, bIsWide);

    uint8* Memory;
    if (Size > SIZE_T(PoolBlockSize))
    {
        // A text too long for any pool block gets a block of its own; the current block
        // stays in use.
        Memory = static_cast<uint8*>(FMemory::Malloc(Size));
        NumPoolBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        if (PoolBytesLeft < Size)
        {
            // The rest of the old block is abandoned.
            PoolCursor = static_cast<uint8*>(FMemory::Malloc(PoolBlockSize));
            PoolBytesLeft = PoolBlockSize;
            NumPoolBlocks.fetch_add(1, std::memory_order_relaxed);
        }
        Memory = PoolCursor;
        PoolCursor += Size;
        PoolBytesLeft -= Size;
    }

    FNameTableEntry* Entry = new (Memory) FNameTableEntry(Index, bIsWide, Hash);
    CharType* Characters = reinterpret_cast<CharType*>(Entry + 1);
    FMemory::Memcpy(Characters, Text, SIZE_T(Length + 1) * sizeof(CharType));

    (bIsWide ? NumWideEntries : NumAnsiEntries).fetch_add(1, std::memory_order_relaxed);
    EntryBytes.fetch_add(int64(FNameTableEntry::GetUnroundedSize(Length, bIsWide)), std::memory_order_relaxed);
    return Entry;
}

template <typename CharType>
bool FNameTable::FindOrAddText(const CharType* Text, uint32 Hash, ENameFindMode FindMode, int32& InOutIndex)
{
    const bool bFixedIndex = InOutIndex >= 0;

    // Replacing overwrites the letter case in place; the lengths are equal because the
    // texts are equal ignoring case. A reader may see both spellings mixed while it runs;
    // look-ups ignore case and are unaffected.
    auto Found = [&](FNameTableEntry* Entry)
    {
        if (FindMode == ENameFindMode::Replace)
        {
            CharType* Stored = reinterpret_cast<CharType*>(Entry + 1);
            FMemory::Memcpy(Stored, Text, SIZE_T(TextLength(Text)) * sizeof(CharType));
        }
        InOutIndex = Entry->GetIndex();
        return true;
    };

    if (!bFixedIndex)
    {
        if (FNameTableEntry* Entry = FindEntry(HashIndex.load(std::memory_order_acquire), Text, Hash))
        {
            return Found(Entry);
        }
        if (FindMode == ENameFindMode::Find)
        {
            return false;
        }
    }

    FScopeLock ScopeLock(&GetLock());

    if (!bFixedIndex)
    {
        if (FNameTableEntry* Entry = FindEntry(HashIndex.load(std::memory_order_relaxed), Text, Hash))
        {
            return Found(Entry);
        }
    }

    int32 Index = InOutIndex;
    if (!bFixedIndex)
    {
        Index = NumEntries.load(std::memory_order_relaxed);
        if (Index >= MaxEntries)
        {
            VT_FATAL_ERROR(TEXT("The name table is full: all %i entries are in use, '%s' cannot be added."),
                int32(MaxEntries), *FString(Text));
        }
        EnsureChunk(Index);
        NumEntries.store(Index + 1, std::memory_order_release);
    }
    else
    {
        VT_CHECK(Index < NAME_MaxHardcodedNameIndex);
        EnsureChunk(Index);
    }

    FNameTableEntry* NewEntry = AllocateEntry(Index, Text, TextLength(Text), Hash);

    std::atomic<FNameTableEntry*>& Slot = Chunks[Index / EntriesPerChunk].load(std::memory_order_relaxed)[Index % EntriesPerChunk];
    FNameTableEntry* Existing = nullptr;
    if (!Slot.compare_exchange_strong(Existing, NewEntry, std::memory_order_release, std::memory_order_acquire))
    {
        VT_FATAL_ERROR(TEXT("Hardcoded name '%s' at index %i was duplicated (or unexpected concurrency). Existing entry is '%s'."),
            *FString(Text), Index, *Existing->GetPlainString());
    }

    // Findable only now that its slot in the entry array is filled.
    AddToHashIndex(NewEntry);

    InOutIndex = Index;
    return true;
}

bool FNameTable::FindOrAdd(const ANSICHAR* Text, ENameFindMode FindMode, int32& InOutIndex)
{
    return FindOrAddText(Text, TNameKind<ANSICHAR>::Hash(Text), FindMode, InOutIndex);
}

bool FNameTable::FindOrAdd(const TCHAR* Text, ENameFindMode FindMode, int32& InOutIndex)
{
    return FindOrAddText(Text, TNameKind<TCHAR>::Hash(Text), FindMode, InOutIndex);
}

// The indices of the hard-coded list must ascend: they are registered in list order.
namespace
{
    constexpr int32 HardcodedNameIndices[] = {
#define VT_HARDCODED_NAME_INDEX(Text, Index) Index,
        VT_FOR_EACH_HARDCODED_NAME(VT_HARDCODED_NAME_INDEX)
#undef VT_HARDCODED_NAME_INDEX
    };

    constexpr bool AreHardcodedIndicesAscending()
    {
        for (SIZE_T Position = 1; Position < ARRAY_COUNT(HardcodedNameIndices); ++Position)
        {
            if (HardcodedNameIndices[Position] <= HardcodedNameIndices[Position - 1])
            {
                return false;
            }
        }
        return HardcodedNameIndices[ARRAY_COUNT(HardcodedNameIndices) - 1] < NAME_MaxHardcodedNameIndex;
    }
    static_assert(AreHardcodedIndicesAscending(), "Hard-coded names must ascend and stay below NAME_MaxHardcodedNameIndex");
}

void FNameTable::Initialize()
{
    // Other threads wait on the lock until every hard-coded name is in; the registrations
    // below re-enter on this thread (the lock is recursive) and stop at bInitializing.
    static bool bInitializing = false;
    FScopeLock ScopeLock(&GetLock());
    if (bInitialized.load(std::memory_order_relaxed) || bInitializing)
    {
        return;
    }
    bInitializing = true;

    HashIndex.store(FHashIndex::Create(FHashIndex::InitialSlots, nullptr), std::memory_order_release);

    const int32 FirstReserved = NumEntries.load(std::memory_order_relaxed);
    EnsureChunk(FirstReserved + NAME_MaxHardcodedNameIndex - 1);
    NumEntries.store(FirstReserved + NAME_MaxHardcodedNameIndex, std::memory_order_release);

#define VT_REGISTER_HARDCODED_NAME(Text, Index) FNameTableRegistrar::RegisterAtFixedIndex(TEXT(#Text), Index);
    VT_FOR_EACH_HARDCODED_NAME(VT_REGISTER_HARDCODED_NAME)
#undef VT_REGISTER_HARDCODED_NAME

    // The chunk above was allocated through FMemory, so the global allocator exists.
    GAllocator->OnNamesReady();

    bInitialized.store(true, std::memory_order_release);
}

void FName::InitNameTable()
{
    FNameTable::Get().Initialize();
}

void FName::InitializeFromText(const TCHAR* Text, int32 StoredNumber, ENameFindMode FindMode, bool bSplitNumber, int32 FixedIndex)
{
    FNameTable& Table = FNameTable::Get();
    if (VT_UNLIKELY(!Table.IsInitialized()))
    {
        InitNameTable();
    }

    TCHAR SplitBuffer[NAME_SIZE];
    int32 SplitValue = 0;
    if (StoredNumber == 0 && bSplitNumber && SplitNameNumber(Text, SplitBuffer, NAME_SIZE, SplitValue))
    {
        Text = SplitBuffer;
        // _2147483647 wraps to the lowest int32; AppendText unwraps it.
        StoredNumber = int32(uint32(SplitValue) + 1u);
    }

    ComparisonIndex = 0;
    Number = 0;
    if (Text == nullptr || Text[0] == 0)
    {
        return;
    }

    // Narrow while checking whether every character is below 128; 8-bit texts longer than
    // NAME_SIZE - 1 characters are cut.
    ANSICHAR AnsiBuffer[NAME_SIZE];
    bool bIsAnsi = true;
    int32 Length = 0;
    for (; Text[Length] != 0; ++Length)
    {
        if (Text[Length] >= 128)
        {
            bIsAnsi = false;
            break;
        }
        if (Length < NAME_SIZE - 1)
        {
            AnsiBuffer[Length] = ANSICHAR(Text[Length]);
        }
    }

    int32 Index = FixedIndex;
    bool bFound;
    if (bIsAnsi)
    {
        AnsiBuffer[Length < NAME_SIZE - 1 ? Length : NAME_SIZE - 1] = 0;
        bFound = Table.FindOrAdd(AnsiBuffer, FindMode, Index);
    }
    else
    {
        bFound = Table.FindOrAdd(Text, FindMode, Index);
    }

    if (bFound)
    {
        ComparisonIndex = Index;
        Number = StoredNumber;
    }
}
