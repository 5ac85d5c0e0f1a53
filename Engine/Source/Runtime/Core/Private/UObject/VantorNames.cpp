// The name table: look-up, addition and creation with the hard-coded names.
//
// A text is stored as 8-bit when every character is below 128, else as UTF-16, so a
// text always has one kind and one hash. The hash is the table's own 64-bit one: 8-bit
// texts are folded to upper case and mixed eight characters at a time, wide texts unit by
// unit; it is stored in the entry and never changes with the letter case.
//
// Texts are found through a hash index: an open-addressing set of entry pointers with
// linear probing, a power of two in size and never more than half full, so that a
// look-up stays a probe or two however many names exist. An entry's home slot is taken
// from the top bits of its hash; each slot also carries 16 low bits of the hash, so a
// probe passes over other entries without reading them: at a million names the one slot
// read is the only likely cache miss besides the entry that matches. Look-ups probe the
// index without a lock. Additions take the table lock, probe again (another thread may
// have added the text meanwhile), write the entry completely, publish it with
// compare-and-swap into its slot of the entry array, and only then store it into a free
// slot of the index.
//
// When the index would fill beyond half, a twice larger, empty one replaces it (one
// atomic store) and every later addition moves a few entries of the replaced index into
// it, in entry-array order: that order reads the entries one after another in their pool
// blocks, and each entry's stored hash places it, so no addition pays for a whole
// rebuild. Until the last entry has moved, a look-up that misses in the current index
// probes the replaced one too; the replaced index is never changed again and never freed
// (a reader may still be probing it; each index keeps a pointer to the one it replaced,
// and together they take less room than the current one). A reader still on an old index
// can only miss a text added after the switch, as it could miss one added a moment later;
// an addition always probes under the lock. Entries and chunks are never moved or freed.
#include "UObject/NameTypes.h"

#include "HAL/CriticalSection.h"
#include "HAL/Memory.h"
#include "HAL/MemoryBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CharStringOps.h"
#include "UObject/NameTableRegistrar.h"

#include <cstring>
#include <new>

#include <emmintrin.h>

constinit FNameTable FNameTable::Instance;

namespace
{
    constexpr uint64 HashSeed = 0x243F6A8885A308D3ull;
    constexpr uint64 HashMultiplier = 0x9E3779B97F4A7C15ull;
    constexpr uint64 HashFinalMultiplier = 0xD6E8FEB86659FD93ull;

    // The 128-bit product folded to 64 bits: every input bit reaches every output bit.
    FORCEINLINE uint64 FoldedMultiply(uint64 A, uint64 B)
    {
        const unsigned __int128 Product = static_cast<unsigned __int128>(A) * B;
        return uint64(Product) ^ uint64(Product >> 64);
    }

    FORCEINLINE uint64 LoadWord(const ANSICHAR* Bytes)
    {
        uint64 Word;
        std::memcpy(&Word, Bytes, sizeof(Word));
        return Word;
    }

    // Upper-cases the letters a-z in each byte of a word whose bytes are all below 128.
    FORCEINLINE uint64 UpperCaseAsciiWord(uint64 Word)
    {
        constexpr uint64 High = 0x8080808080808080ull;
        // Per byte b: bit 7 of (b | 0x80) - 0x61 is set when b >= 'a', of (b | 0x80) - 0x7B
        // when b > 'z'; no byte borrows from its neighbour.
        const uint64 AtLeastA = (Word | High) - 0x6161616161616161ull;
        const uint64 AboveZ = (Word | High) - 0x7B7B7B7B7B7B7B7Bull;
        return Word ^ ((AtLeastA & ~AboveZ & High) >> 2);
    }

    // Length characters, all below 128, followed by at least 8 zero bytes.
    FORCEINLINE uint64 HashAnsiIgnoreCase(const ANSICHAR* Text, int32 Length)
    {
        uint64 Hash = HashSeed ^ uint64(Length);
        for (int32 Position = 0; Position < Length; Position += 8)
        {
            Hash = FoldedMultiply(Hash ^ UpperCaseAsciiWord(LoadWord(Text + Position)), HashMultiplier);
        }
        return FoldedMultiply(Hash, HashFinalMultiplier);
    }

    uint64 HashWideIgnoreCase(const TCHAR* Text, int32 Length)
    {
        uint64 Hash = ~HashSeed ^ uint64(Length);
        for (int32 Position = 0; Position < Length; Position += 4)
        {
            uint64 Word = 0;
            for (int32 Unit = 0; Unit < 4 && Position + Unit < Length; ++Unit)
            {
                Word |= uint64(FCharStringOps::ToUpper(Text[Position + Unit])) << (16 * Unit);
            }
            Hash = FoldedMultiply(Hash ^ Word, HashMultiplier);
        }
        return FoldedMultiply(Hash, HashFinalMultiplier);
    }

    // Equality ignoring case of a stored 8-bit text and Text, both Length characters
    // below 128; Text is followed by at least 8 zero bytes, the stored one by its
    // terminator only, so its last word is read ending at its last character.
    FORCEINLINE bool AnsiEqualsIgnoreCase(const ANSICHAR* Stored, const ANSICHAR* Text, int32 Length)
    {
        if (Length < 8)
        {
            for (int32 Position = 0; Position < Length; ++Position)
            {
                if (FCharStringOps::ToUpper(Stored[Position]) != FCharStringOps::ToUpper(Text[Position]))
                {
                    return false;
                }
            }
            return true;
        }
        for (int32 Position = 0; Position < Length - 8; Position += 8)
        {
            if (UpperCaseAsciiWord(LoadWord(Stored + Position)) != UpperCaseAsciiWord(LoadWord(Text + Position)))
            {
                return false;
            }
        }
        return UpperCaseAsciiWord(LoadWord(Stored + Length - 8)) == UpperCaseAsciiWord(LoadWord(Text + Length - 8));
    }

    // Copies Text narrowed to 8 bits into Out (NAME_SIZE + 8 bytes; characters from
    // NAME_SIZE - 1 on may be missing) and gives its length, eight units at a time; false
    // when a character is at or above 128. A 16-byte load never crosses a page boundary,
    // so reading past the terminator within one is harmless.
    __attribute__((no_sanitize("address"))) inline bool NarrowAsciiText(const TCHAR* Text, ANSICHAR* Out, int32& OutLength)
    {
        const __m128i Zero = _mm_setzero_si128();
        const __m128i NonAsciiBits = _mm_set1_epi16(int16(0xFF80));
        int32 Position = 0;
        for (;;)
        {
            const TCHAR* Block = Text + Position;
            if (VT_UNLIKELY((UPTRINT(Block) & 4095) > 4096 - 16))
            {
                const TCHAR Unit = *Block;
                if (Unit == 0)
                {
                    OutLength = Position;
                    return true;
                }
                if (Unit >= 128)
                {
                    return false;
                }
                if (Position < NAME_SIZE)
                {
                    Out[Position] = ANSICHAR(Unit);
                }
                ++Position;
                continue;
            }
            const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block));
            // Two mask bits per unit.
            const uint32 ZeroMask = uint32(_mm_movemask_epi8(_mm_cmpeq_epi16(Units, Zero)));
            const uint32 AsciiMask = uint32(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(Units, NonAsciiBits), Zero)));
            const uint32 BeforeEnd = ZeroMask != 0 ? (ZeroMask & (0u - ZeroMask)) - 1 : 0xFFFFu;
            if ((AsciiMask & BeforeEnd) != BeforeEnd)
            {
                return false;
            }
            if (Position <= NAME_SIZE)
            {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + Position), _mm_packus_epi16(Units, Units));
            }
            if (ZeroMask != 0)
            {
                OutLength = Position + int32(__builtin_ctz(ZeroMask) / 2);
                return true;
            }
            Position += 8;
        }
    }

    // The stored text and the comparison of each kind.
    template <typename CharType>
    struct TNameKind;

    template <>
    struct TNameKind<ANSICHAR>
    {
        static constexpr bool bIsWide = false;
        static FORCEINLINE bool Equals(const FNameTableEntry* Entry, const ANSICHAR* Text, int32 Length)
        {
            return AnsiEqualsIgnoreCase(Entry->GetAnsiName(), Text, Length);
        }
    };

    template <>
    struct TNameKind<TCHAR>
    {
        static constexpr bool bIsWide = true;
        static FORCEINLINE bool Equals(const FNameTableEntry* Entry, const TCHAR* Text, int32 /*Length*/)
        {
            return FCharStringOps::Stricmp(Entry->GetWideName(), Text) == 0;
        }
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
    // 64 minus the log2 of the slot count: the home slot is the top bits of the hash.
    uint32 Shift = 0;
    // Slots in use (under the lock).
    int32 NumUsed = 0;
    // The index this one replaced, or null (kept for readers still probing it).
    FHashIndex* Previous = nullptr;
    // While entries of Previous are still being moved into this index: Previous; else null.
    std::atomic<FHashIndex*> MovingFrom{nullptr};
    // The next entry index to move, and the end of the range to move (under the lock; the
    // cursor is atomic for the statistics).
    std::atomic<int32> NextToMove{0};
    int32 MoveEnd = 0;

    static constexpr uint32 InitialSlots = 4096;

    // A slot is 0 when free, else the entry's address in the low 48 bits (user-space
    // addresses of x86-64 Linux fit in 47) and the low 16 bits of its hash above them.
    static constexpr uint64 AddressMask = (uint64(1) << 48) - 1;

    static FORCEINLINE uint64 GetTag(uint64 Hash) { return Hash << 48; }
    static FORCEINLINE FNameTableEntry* GetSlotEntry(uint64 Slot) { return reinterpret_cast<FNameTableEntry*>(UPTRINT(Slot & AddressMask)); }

    FORCEINLINE std::atomic<uint64>* GetSlots() { return reinterpret_cast<std::atomic<uint64>*>(this + 1); }
    FORCEINLINE const std::atomic<uint64>* GetSlots() const { return reinterpret_cast<const std::atomic<uint64>*>(this + 1); }
    FORCEINLINE uint32 GetHomeSlot(uint64 Hash) const { return uint32(Hash >> Shift); }

    // A new empty index of SlotCount slots (a power of two).
    static FHashIndex* Create(uint32 SlotCount, FHashIndex* Previous)
    {
        static_assert(sizeof(FHashIndex) % alignof(std::atomic<uint64>) == 0, "The slots follow the header");
        const SIZE_T Bytes = sizeof(FHashIndex) + SIZE_T(SlotCount) * sizeof(std::atomic<uint64>);
        void* Memory = FMemory::Malloc(Bytes, alignof(FHashIndex));
        FMemory::Memzero(Memory, Bytes);
        FHashIndex* Index = new (Memory) FHashIndex();
        Index->Mask = SlotCount - 1;
        Index->Shift = 64u - uint32(__builtin_ctz(SlotCount));
        Index->Previous = Previous;
        new (Index->GetSlots()) std::atomic<uint64>[SlotCount];
        return Index;
    }

    // The entry of the given kind whose text equals Text ignoring case, or null.
    template <typename CharType>
    FORCEINLINE FNameTableEntry* Find(const CharType* Text, int32 Length, uint64 Hash) const
    {
        const std::atomic<uint64>* Slots = GetSlots();
        const uint64 Tag = GetTag(Hash);
        // The index is never more than half full, so a free slot ends every probe.
        for (uint32 Slot = GetHomeSlot(Hash);; Slot = (Slot + 1) & Mask)
        {
            const uint64 Value = Slots[Slot].load(std::memory_order_acquire);
            if (Value == 0)
            {
                return nullptr;
            }
            if ((Value & ~AddressMask) == Tag)
            {
                FNameTableEntry* Entry = GetSlotEntry(Value);
                if (Entry->GetHash() == Hash && Entry->Length == Length && Entry->IsWide() == TNameKind<CharType>::bIsWide
                    && TNameKind<CharType>::Equals(Entry, Text, Length))
                {
                    return Entry;
                }
            }
        }
    }

    // Stores Entry into the first free slot of its probe sequence, unless the sequence
    // already holds it (under the lock).
    void Insert(FNameTableEntry* Entry)
    {
        VT_CHECK((UPTRINT(Entry) & ~UPTRINT(AddressMask)) == 0);
        const uint64 Hash = Entry->GetHash();
        const uint64 Value = uint64(UPTRINT(Entry)) | GetTag(Hash);
        std::atomic<uint64>* Slots = GetSlots();
        uint32 Slot = GetHomeSlot(Hash);
        for (uint64 Existing; (Existing = Slots[Slot].load(std::memory_order_relaxed)) != 0; Slot = (Slot + 1) & Mask)
        {
            if (Existing == Value)
            {
                return;
            }
        }
        Slots[Slot].store(Value, std::memory_order_release);
        ++NumUsed;
    }
};

template <typename CharType>
FORCEINLINE FNameTableEntry* FNameTable::FindEntry(const CharType* Text, int32 Length, uint64 Hash) const
{
    const FHashIndex* Index = HashIndex.load(std::memory_order_acquire);
    // Read before probing: once null, every moved entry is visible in Index.
    const FHashIndex* MovingFrom = Index->MovingFrom.load(std::memory_order_acquire);
    if (VT_UNLIKELY(MovingFrom != nullptr))
    {
        // Both probes may miss the cache; let them overlap.
        __builtin_prefetch(&MovingFrom->GetSlots()[MovingFrom->GetHomeSlot(Hash)]);
    }
    if (FNameTableEntry* Entry = Index->Find(Text, Length, Hash))
    {
        return Entry;
    }
    return VT_UNLIKELY(MovingFrom != nullptr) ? MovingFrom->Find(Text, Length, Hash) : nullptr;
}

int32 FNameTable::GetHashIndexSlots() const
{
    const FHashIndex* Index = HashIndex.load(std::memory_order_acquire);
    return Index != nullptr ? int32(Index->Mask + 1) : 0;
}

int32 FNameTable::GetNumEntriesToMove() const
{
    const FHashIndex* Index = HashIndex.load(std::memory_order_acquire);
    if (Index == nullptr || Index->MovingFrom.load(std::memory_order_acquire) == nullptr)
    {
        return 0;
    }
    return Index->MoveEnd - Index->NextToMove.load(std::memory_order_relaxed);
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

void FNameTable::MigrateEntries(FHashIndex* Index, int32 Count)
{
    // Each batch's home slots were prefetched by the batch before (or the addition
    // before), so their cache misses overlap with each other and with the caller's work.
    constexpr int32 BatchSize = 8;
    const FHashIndex* From = Index->MovingFrom.load(std::memory_order_relaxed);
    int32 Next = Index->NextToMove.load(std::memory_order_relaxed);
    while (From != nullptr && Count > 0)
    {
        const int32 Step = Count < BatchSize ? Count : BatchSize;
        const int32 End = Index->MoveEnd - Next < Step ? Index->MoveEnd : Next + Step;
        Count -= End - Next;
        for (; Next < End; ++Next)
        {
            // An entry added since the switch is already in Index; Insert skips it.
            if (FNameTableEntry* Entry = const_cast<FNameTableEntry*>(GetEntry(Next)))
            {
                Index->Insert(Entry);
            }
        }
        Index->NextToMove.store(Next, std::memory_order_relaxed);
        if (Next == Index->MoveEnd)
        {
            // Look-ups that read null from here on see every moved entry in Index.
            Index->MovingFrom.store(nullptr, std::memory_order_release);
            return;
        }
        const int32 PrefetchEnd = Index->MoveEnd - Next < BatchSize ? Index->MoveEnd : Next + BatchSize;
        for (int32 Ahead = Next; Ahead < PrefetchEnd; ++Ahead)
        {
            if (const FNameTableEntry* Entry = GetEntry(Ahead))
            {
                __builtin_prefetch(&Index->GetSlots()[Index->GetHomeSlot(Entry->GetHash())], 1);
            }
        }
    }
}

void FNameTable::AddToHashIndex(FNameTableEntry* Entry)
{
    // Enough per addition to finish long before the index is half full again: a switch
    // leaves a quarter of the new slots to move and a quarter to fill.
    constexpr int32 EntriesMovedPerAddition = 8;

    FHashIndex* Current = HashIndex.load(std::memory_order_relaxed);
    MigrateEntries(Current, EntriesMovedPerAddition);
    if (uint32(Current->NumUsed + 1) * 2 > Current->Mask + 1)
    {
        MigrateEntries(Current, MaxEntries);
        FHashIndex* Grown = FHashIndex::Create((Current->Mask + 1) * 2, Current);
        // Every entry so far (Entry included, which Insert then skips) is moved later.
        Grown->MoveEnd = NumEntries.load(std::memory_order_relaxed);
        Grown->MovingFrom.store(Current, std::memory_order_relaxed);
        HashIndex.store(Grown, std::memory_order_release);
        Current = Grown;
    }
    Current->Insert(Entry);
}

template <typename CharType>
FNameTableEntry* FNameTable::AllocateEntry(int32 Index, const CharType* Text, int32 Length, uint64 Hash)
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

    FNameTableEntry* Entry = new (Memory) FNameTableEntry(Index, bIsWide, Hash, Length);
    CharType* Characters = reinterpret_cast<CharType*>(Entry + 1);
    FMemory::Memcpy(Characters, Text, SIZE_T(Length + 1) * sizeof(CharType));

    (bIsWide ? NumWideEntries : NumAnsiEntries).fetch_add(1, std::memory_order_relaxed);
    EntryBytes.fetch_add(int64(FNameTableEntry::GetUnroundedSize(Length, bIsWide)), std::memory_order_relaxed);
    return Entry;
}

template <typename CharType>
bool FNameTable::FindOrAddText(const CharType* Text, int32 Length, uint64 Hash, ENameFindMode FindMode, int32& InOutIndex)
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
            FMemory::Memcpy(Stored, Text, SIZE_T(Length) * sizeof(CharType));
        }
        InOutIndex = Entry->GetIndex();
        return true;
    };

    if (!bFixedIndex)
    {
        if (FNameTableEntry* Entry = FindEntry(Text, Length, Hash))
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
        if (FNameTableEntry* Entry = FindEntry(Text, Length, Hash))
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

    FNameTableEntry* NewEntry = AllocateEntry(Index, Text, Length, Hash);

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

bool FNameTable::FindOrAdd(const ANSICHAR* Text, int32 Length, ENameFindMode FindMode, int32& InOutIndex)
{
    return FindOrAddText(Text, Length, HashAnsiIgnoreCase(Text, Length), FindMode, InOutIndex);
}

bool FNameTable::FindOrAdd(const TCHAR* Text, ENameFindMode FindMode, int32& InOutIndex)
{
    const int32 Length = TextLength(Text);
    return FindOrAddText(Text, Length, HashWideIgnoreCase(Text, Length), FindMode, InOutIndex);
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

    ComparisonIndex = 0;
    Number = 0;
    if (Text == nullptr)
    {
        return;
    }

    // 8-bit texts longer than NAME_SIZE - 1 characters are cut. The zero bytes after the
    // text let the table read it a word at a time.
    ANSICHAR AnsiBuffer[NAME_SIZE + 8];
    int32 Index = FixedIndex;
    bool bFound;
    int32 Length = 0;
    if (VT_LIKELY(NarrowAsciiText(Text, AnsiBuffer, Length)))
    {
        int32 PrefixLength = 0;
        int32 SplitValue = 0;
        if (StoredNumber == 0 && bSplitNumber && FindNumberSuffix(Text, Length, PrefixLength, SplitValue))
        {
            Length = PrefixLength;
            // _2147483647 wraps to the lowest int32; AppendText unwraps it.
            StoredNumber = int32(uint32(SplitValue) + 1u);
        }
        if (Length == 0)
        {
            return;
        }
        Length = Length < NAME_SIZE - 1 ? Length : NAME_SIZE - 1;
        std::memset(AnsiBuffer + Length, 0, 8);
        bFound = Table.FindOrAdd(AnsiBuffer, Length, FindMode, Index);
    }
    else
    {
        // A character at or above 128: split first, then the remaining text decides the
        // kind (a split suffix may have cut the wide part off).
        TCHAR SplitBuffer[NAME_SIZE];
        int32 SplitValue = 0;
        if (StoredNumber == 0 && bSplitNumber && SplitNameNumber(Text, SplitBuffer, NAME_SIZE, SplitValue))
        {
            Text = SplitBuffer;
            StoredNumber = int32(uint32(SplitValue) + 1u);
        }
        if (Text[0] == 0)
        {
            return;
        }
        bool bIsAnsi = true;
        for (Length = 0; Text[Length] != 0; ++Length)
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
        if (bIsAnsi)
        {
            Length = Length < NAME_SIZE - 1 ? Length : NAME_SIZE - 1;
            std::memset(AnsiBuffer + Length, 0, 8);
            bFound = Table.FindOrAdd(AnsiBuffer, Length, FindMode, Index);
        }
        else
        {
            bFound = Table.FindOrAdd(Text, FindMode, Index);
        }
    }

    if (bFound)
    {
        ComparisonIndex = Index;
        Number = StoredNumber;
    }
}
