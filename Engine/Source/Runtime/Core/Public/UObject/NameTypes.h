// Names: interned, case-insensitive identifiers.
//
// An FName is two 32-bit words: the index of its text in the one process-wide name
// table, and a stored number shown as a "_N" suffix (0 = no suffix, n + 1 = "_n").
// Names are compared and hashed as integers; each distinct text is stored once.
//
// The table never forgets or moves an entry, so look-ups walk it without a lock: an
// entry, chunk or hash index becomes visible only through an atomic store made after it
// is fully written. Additions are serialised by one critical section.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/VantorNames.h"

#include <atomic>

class FCriticalSection;
class FArchive;
class FText;

// How a text is looked up when a name is built.
enum class ENameFindMode : int32
{
    // Look up only; an absent text yields None.
    Find = 0,
    // Look up; add the text when absent.
    Add = 1,
    // Look up; when present overwrite the stored letter case with the given one; add when absent.
    Replace = 2,
};

// Selects the constructors that keep a trailing "_N" as part of the text (texts read back
// from name maps).
enum class ENameWholeText
{
    Tag,
};

// Characters of the stack buffers used for splitting and narrowing; longer 8-bit texts are cut.
enum { NAME_SIZE = 1024 };

// One unique text of the name table. Entries are carved from pooled blocks and live for the
// whole process; the characters follow the 16-byte header directly.
class FNameTableEntry
{
public:
    // Index of this entry in the table.
    FORCEINLINE int32 GetIndex() const { return IndexAndKind >> 1; }
    // True for UTF-16 text, false for 8-bit (every character below 128).
    FORCEINLINE bool IsWide() const { return (IndexAndKind & 1) != 0; }

    FORCEINLINE const ANSICHAR* GetAnsiName() const { return reinterpret_cast<const ANSICHAR*>(this + 1); }
    FORCEINLINE const TCHAR* GetWideName() const { return reinterpret_cast<const TCHAR*>(this + 1); }
    // Length of the text in characters, terminator not counted.
    int32 GetNameLength() const;

    // Appends the text to Out, widening 8-bit text.
    void AppendToString(FString& Out) const;
    // The text alone, without any number.
    FString GetPlainString() const;

    // Bytes an entry of this many characters occupies in the pool: header plus characters
    // with terminator, rounded up to a multiple of 4.
    static constexpr SIZE_T GetPooledSize(int32 Length, bool bIsWide)
    {
        return (GetUnroundedSize(Length, bIsWide) + 3) & ~SIZE_T(3);
    }
    // The same before rounding (the statistics count this).
    static constexpr SIZE_T GetUnroundedSize(int32 Length, bool bIsWide)
    {
        return HeaderSize + SIZE_T(Length + 1) * (bIsWide ? sizeof(TCHAR) : sizeof(ANSICHAR));
    }

private:
    friend class FNameTable;
    // Loading fills the kind and the characters of a caller-provided entry.
    friend FArchive& operator<<(FArchive& Ar, FNameTableEntry& Entry);

    static constexpr SIZE_T HeaderSize = 16;

    FNameTableEntry(int32 InIndex, bool bIsWide, uint64 InHash, int32 InLength)
        : IndexAndKind((InIndex << 1) | (bIsWide ? 1 : 0))
        , HashHigh(uint32(InHash >> 32))
        , HashLow(uint32(InHash))
        , Length(InLength)
    {
    }

    FORCEINLINE ANSICHAR* GetAnsiNameMutable() { return reinterpret_cast<ANSICHAR*>(this + 1); }
    FORCEINLINE TCHAR* GetWideNameMutable() { return reinterpret_cast<TCHAR*>(this + 1); }
    FORCEINLINE uint64 GetHash() const { return (uint64(HashHigh) << 32) | HashLow; }

    // Entry index shifted left by one; bit 0 set for UTF-16 text.
    int32 IndexAndKind;
    // The table's 64-bit case-insensitive hash of the text, in two halves so the header
    // stays 4-byte aligned; it never changes with the letter case. The hash index places
    // an entry by it, so growing the index needs no text.
    uint32 HashHigh;
    uint32 HashLow;
    // Characters before the terminator (set for entries of the table only). The header
    // keeps its 16 bytes, which the pool's size rule and the entry statistics count.
    int32 Length;
};
static_assert(sizeof(FNameTableEntry) == 16 && alignof(FNameTableEntry) == 4, "The entry header is 16 bytes, 4-byte aligned");

// The process-wide name table: the hash index, the chunked entry array, the entry pool
// and statistics. Everything starts zeroed and is created on first need.
class FNameTable
{
public:
    enum : int32
    {
        MaxChunks = 128,
        EntriesPerChunk = 16384,
        MaxEntries = MaxChunks * EntriesPerChunk,
        PoolBlockSize = 65536,
    };

    constexpr FNameTable() = default;

    static FORCEINLINE FNameTable& Get() { return Instance; }

    // Entry at Index; null for an index never filled, including one whose chunk does not
    // exist yet and one outside the table's capacity.
    FORCEINLINE const FNameTableEntry* GetEntry(int32 Index) const
    {
        if (VT_UNLIKELY(uint32(Index) >= uint32(MaxEntries)))
        {
            return nullptr;
        }
        const std::atomic<FNameTableEntry*>* Chunk = Chunks[Index / EntriesPerChunk].load(std::memory_order_acquire);
        return VT_LIKELY(Chunk != nullptr) ? Chunk[Index % EntriesPerChunk].load(std::memory_order_acquire) : nullptr;
    }

    bool IsInitialized() const { return bInitialized.load(std::memory_order_acquire); }
    // Indices handed out so far, the reserved hard-coded range included.
    int32 Num() const { return NumEntries.load(std::memory_order_acquire); }

    // Statistics.
    int32 GetNumAnsiEntries() const { return NumAnsiEntries.load(std::memory_order_relaxed); }
    int32 GetNumWideEntries() const { return NumWideEntries.load(std::memory_order_relaxed); }
    int32 GetNumPoolBlocks() const { return NumPoolBlocks.load(std::memory_order_relaxed); }
    // Header plus characters with terminator of every entry, before rounding.
    int64 GetEntryBytes() const { return EntryBytes.load(std::memory_order_relaxed); }
    // Slots of the current hash index (0 before the table exists).
    int32 GetHashIndexSlots() const;
    // Entry indices still to be visited when moving entries from the replaced hash index
    // into the current one; 0 when no move is under way.
    int32 GetNumEntriesToMove() const;

private:
    friend class FName;

    static FNameTable Instance;

    // An open-addressing set of entry pointers (defined with the table's code).
    struct FHashIndex;

    // Creates the table and registers the hard-coded names; runs once.
    void Initialize();

    // Finds the text or adds it, as the mode says. The 8-bit form takes Length characters
    // (every one below 128) followed by at least 8 zero bytes. InOutIndex holds a fixed
    // index to register at, or -1; receives the entry's index. Returns false only in mode
    // Find for an absent text.
    bool FindOrAdd(const ANSICHAR* Text, int32 Length, ENameFindMode FindMode, int32& InOutIndex);
    bool FindOrAdd(const TCHAR* Text, ENameFindMode FindMode, int32& InOutIndex);

    // The entry of the same kind whose text equals Text ignoring case, or null: probes the
    // current hash index and, while entries are still being moved into it, the one before.
    template <typename CharType>
    FNameTableEntry* FindEntry(const CharType* Text, int32 Length, uint64 Hash) const;

    template <typename CharType>
    bool FindOrAddText(const CharType* Text, int32 Length, uint64 Hash, ENameFindMode FindMode, int32& InOutIndex);

    template <typename CharType>
    FNameTableEntry* AllocateEntry(int32 Index, const CharType* Text, int32 Length, uint64 Hash);

    // Makes sure the chunk holding Index exists (under the lock).
    void EnsureChunk(int32 Index);

    // Enters a new entry into the hash index (under the lock). When the index would fill
    // beyond half its slots, a twice larger one replaces it and the existing entries move
    // into that one a few at a time with each later addition.
    void AddToHashIndex(FNameTableEntry* Entry);

    // Moves up to Count more entries of the replaced index into Index (under the lock).
    void MigrateEntries(FHashIndex* Index, int32 Count);

    FCriticalSection& GetLock();

    std::atomic<FHashIndex*> HashIndex{nullptr};
    std::atomic<std::atomic<FNameTableEntry*>*> Chunks[MaxChunks] = {};
    std::atomic<int32> NumEntries{0};
    std::atomic<int32> NumChunks{0};

    std::atomic<FCriticalSection*> Lock{nullptr};
    std::atomic<bool> bInitialized{false};

    // Current pool block (touched only under the lock).
    uint8* PoolCursor = nullptr;
    SIZE_T PoolBytesLeft = 0;

    std::atomic<int32> NumAnsiEntries{0};
    std::atomic<int32> NumWideEntries{0};
    std::atomic<int32> NumPoolBlocks{0};
    std::atomic<int64> EntryBytes{0};
};

// An interned, case-insensitive identifier with an optional number.
class FName
{
public:
    // None.
    constexpr FName() : ComparisonIndex(0), Number(0) {}
    // A hard-coded name, without a look-up.
    constexpr FName(EName HardcodedName) : ComparisonIndex(HardcodedName), Number(0) {}

    // A trailing "_N" (N without leading zeros, at most 2147483647) is split off as the
    // number. A null or empty text, or an absent text in mode Find, yields None.
    FName(const TCHAR* Text, ENameFindMode FindMode = ENameFindMode::Add);
    // 8-bit text; bytes above 127 become "?".
    FName(const ANSICHAR* Text, ENameFindMode FindMode = ENameFindMode::Add);
    // StoredNumber is the number as stored (n + 1 for "_n"); the text is split only when it is 0.
    FName(const TCHAR* Text, int32 StoredNumber, ENameFindMode FindMode = ENameFindMode::Add);
    // The text taken whole (no number split off), mode Add.
    FName(ENameWholeText, const TCHAR* Text);
    FName(ENameWholeText, const ANSICHAR* Text);

    FORCEINLINE int32 GetComparisonIndex() const { return ComparisonIndex; }
    // The stored number: 0 for no suffix, n + 1 for "_n".
    FORCEINLINE int32 GetNumber() const { return Number; }
    FORCEINLINE bool IsNone() const { return ComparisonIndex == 0 && Number == 0; }

    // Entry of the comparison index (no range check).
    const FNameTableEntry* GetEntry() const;

    // The text with its "_N" suffix, in the letter case stored first (or last replaced).
    FString ToString() const;
    // Appends what ToString returns.
    void AppendText(FString& Out) const;

    FORCEINLINE bool operator==(const FName& Other) const { return ComparisonIndex == Other.ComparisonIndex && Number == Other.Number; }
    FORCEINLINE bool operator!=(const FName& Other) const { return !(*this == Other); }
    // True when the text names this name: its number (split off as on construction) and,
    // ignoring case, its remaining text must match.
    bool operator==(const TCHAR* Text) const;
    bool operator!=(const TCHAR* Text) const { return !(*this == Text); }

    // Orders alphabetically ignoring case, then by number: < 0, 0 or > 0.
    int32 CompareLexically(const FName& Other) const;

    // False when the name's text contains any character of InvalidCharacters, ignoring case;
    // OutReason, when given, then names the characters found.
    bool HasOnlyValidCharacters(const FString& InvalidCharacters, FText* OutReason = nullptr) const;

    // A display label from an identifier: words split at capitals and digits, "_" as a
    // space, small joining words in lower case. With bIsBool a leading "b" before a
    // capital is dropped ("bIsEnabled" gives "Is Enabled").
    static FString FormatForDisplay(const FString& Source, bool bIsBool);

    // Splits a trailing "_N" off Text: on success OutNumber is N and Buffer (BufferLength
    // characters) holds the text before the "_", cut to BufferLength - 1 characters.
    // N must be "0" or have no leading zero and be at most 2147483647.
    static bool SplitNameNumber(const TCHAR* Text, TCHAR* Buffer, int32 BufferLength, int32& OutNumber);

    // Creates the table and its hard-coded names; runs by itself on the first name built.
    static void InitNameTable();

private:
    friend struct FNameTableRegistrar;

    // Every constructor ends here. FixedIndex is -1 except for the hard-coded names.
    void InitializeFromText(const TCHAR* Text, int32 StoredNumber, ENameFindMode FindMode, bool bSplitNumber, int32 FixedIndex);

    // SplitNameNumber's rule on a text of known length: on success the "_" is at
    // OutPrefixLength and OutNumber is the value after it.
    static bool FindNumberSuffix(const TCHAR* Text, int32 Length, int32& OutPrefixLength, int32& OutNumber);

    int32 ComparisonIndex;
    int32 Number;
};

// Keyed containers hash a name by its comparison index and compare both words.
FORCEINLINE uint32 GetTypeHash(const FName& Name)
{
    return static_cast<uint32>(Name.GetComparisonIndex());
}
