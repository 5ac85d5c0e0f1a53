// Serial numbers of object indices and the weak pointers that resolve through them.
#include "UObject/WeakObjectPtr.h"

#include "Delegates/DynamicDelegate.h"
#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/Object.h"
#include "UObject/UObjectArray.h"

#include <new>

namespace
{
    FORCEINLINE void SplitIndex(int32 Index, int32& OutBlock, int32& OutSlot)
    {
        // Index splits as block times SERIAL_NUMBER_BLOCK_SIZE plus slot; a negative index or one
        // past the last block is fatal instead of reaching the block array.
        OutBlock = Index / FObjectSerialNumbers::SERIAL_NUMBER_BLOCK_SIZE;
        OutSlot = Index % FObjectSerialNumbers::SERIAL_NUMBER_BLOCK_SIZE;
        if (OutBlock >= FObjectSerialNumbers::MAX_SERIAL_NUMBER_BLOCKS || Index < 0)
        {
            VT_FATAL_ERROR(TEXT("[Index:%d] exceeds maximum number of UObjects, [Block:%d] increase MAX_SERIAL_NUMBER_BLOCKS"),
                           Index, OutBlock);
        }
    }

    // Entries are read and written through atomic views of the plain int32 block storage.
    FORCEINLINE std::atomic<int32>& EntryAt(int32* Block, int32 Slot)
    {
        static_assert(sizeof(std::atomic<int32>) == sizeof(int32), "serial entries must stay 4 bytes");
        return *reinterpret_cast<std::atomic<int32>*>(Block + Slot);
    }
}

FObjectSerialNumbers::FObjectSerialNumbers()
    : LastSerialNumber(START_SERIAL_NUMBER)
{
    // Blocks start empty and are allocated on first use by GetOrAllocate.
    for (std::atomic<int32*>& Block : Blocks)
    {
        Block.store(nullptr, std::memory_order_relaxed);
    }
}

FObjectSerialNumbers::~FObjectSerialNumbers()
{
    for (std::atomic<int32*>& Block : Blocks)
    {
        // Each installed block is taken out and freed.
        if (int32* Storage = Block.exchange(nullptr))
        {
            FMemory::Free(Storage);
        }
    }
}

int32 FObjectSerialNumbers::GetOrAllocate(int32 Index)
{
    int32 BlockIndex;
    int32 Slot;
    SplitIndex(Index, BlockIndex, Slot);

    int32* Block = Blocks[BlockIndex].load(std::memory_order_acquire);
    // A missing block is allocated zeroed, so every slot in it starts with no serial.
    if (Block == nullptr)
    {
        const SIZE_T BlockBytes = SERIAL_NUMBER_BLOCK_SIZE * sizeof(int32);
        int32* NewBlock = static_cast<int32*>(FMemory::Malloc(BlockBytes));
        if (NewBlock == nullptr)
        {
            VT_FATAL_ERROR(TEXT("Out of memory allocating a serial number block of %d bytes"), int32(BlockBytes));
        }
        FMemory::Memzero(NewBlock, BlockBytes);
        int32* Expected = nullptr;
        // The compare-exchange lets only one block be installed for each block index; on failure
        // Expected holds the winner's pointer.
        if (Blocks[BlockIndex].compare_exchange_strong(Expected, NewBlock, std::memory_order_acq_rel))
        {
            Block = NewBlock;
        }
        else
        {
            // Another thread installed its block first.
            FMemory::Free(NewBlock);
            Block = Expected;
        }
    }

    std::atomic<int32>& Entry = EntryAt(Block, Slot);
    int32 Serial = Entry.load(std::memory_order_acquire);
    // Zero means the slot has no serial yet; it is also what Get returns for an untouched slot.
    if (Serial == 0)
    {
        const int32 New = LastSerialNumber.fetch_add(1, std::memory_order_relaxed) + 1;
        // The counter only grows, so only wrapping past the int32 maximum yields a value at or
        // below START_SERIAL_NUMBER.
        if (New <= START_SERIAL_NUMBER)
        {
            VT_FATAL_ERROR(TEXT("UObject serial numbers overflowed."));
        }
        int32 Expected = 0;
        // Two threads racing for one slot both return the value that landed; the loser's number is
        // simply never used.
        if (Entry.compare_exchange_strong(Expected, New, std::memory_order_acq_rel))
        {
            Serial = New;
        }
        else
        {
            Serial = Expected;
        }
    }
    return Serial;
}

int32 FObjectSerialNumbers::Get(int32 Index) const
{
    int32 BlockIndex;
    int32 Slot;
    SplitIndex(Index, BlockIndex, Slot);
    int32* Block = Blocks[BlockIndex].load(std::memory_order_acquire);
    if (Block == nullptr)
    {
        // Get never allocates: an absent block reads as no serial.
        return 0;
    }
    return EntryAt(Block, Slot).load(std::memory_order_acquire);
}

void FObjectSerialNumbers::OnObjectDeleted(const UObjectBase* /*Object*/, int32 Index)
{
    int32 BlockIndex;
    int32 Slot;
    SplitIndex(Index, BlockIndex, Slot);
    if (int32* Block = Blocks[BlockIndex].load(std::memory_order_acquire))
    {
        // Zeroing the slot makes every weak pointer holding the old serial stop matching; the next
        // GetOrAllocate for this index hands out a fresh number.
        EntryAt(Block, Slot).store(0, std::memory_order_release);
    }
}

FObjectSerialNumbers& GetObjectSerialNumbers()
{
    // Built on first use and never destroyed: weak pointers may be tested during static
    // destruction, after the table's own teardown.
    alignas(FObjectSerialNumbers) static unsigned char Storage[sizeof(FObjectSerialNumbers)];
    static FObjectSerialNumbers* Instance = new (Storage) FObjectSerialNumbers();
    return *Instance;
}

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
    if (Object != nullptr)
    {
        ObjectIndex = Object->GetObjectIndex();
        // Assigning a live object gives its index a serial if it had none; every pointer to that
        // object then shares it.
        SerialNumber = GetObjectSerialNumbers().GetOrAllocate(ObjectIndex);
    }
    else
    {
        Reset();
    }
    return *this;
}

bool FWeakObjectPtr::SerialNumbersMatch() const
{
    return GetObjectSerialNumbers().Get(ObjectIndex) == SerialNumber;
}

// The live object at ObjectIndex, or null when the slot is out of range, free or unreachable.
static UObject* ObjectAtIndex(int32 Index)
{
    // Negative indices never get here, since the callers reject them first.
    if (Index >= GObjectTable.Num())
    {
        return nullptr;
    }
    UObjectBase* Base = GObjectTable.GetObject(Index);
    if (Base == nullptr || (Base->GetFlags() & RF_Unreachable) != 0)
    {
        return nullptr;
    }
    return static_cast<UObject*>(Base);
}

UObject* FWeakObjectPtr::Get(bool bEvenIfPendingKill) const
{
    // A zero serial marks a pointer that was reset or never set.
    if (SerialNumber == 0 || ObjectIndex < 0 || !SerialNumbersMatch())
    {
        return nullptr;
    }
    UObject* Object = ObjectAtIndex(ObjectIndex);
    if (Object == nullptr || (!bEvenIfPendingKill && Object->HasAnyFlags(RF_PendingKill)))
    {
        return nullptr;
    }
    return Object;
}

bool FWeakObjectPtr::IsValid(bool bEvenIfPendingKill, bool bThreadsafeTest) const
{
    if (SerialNumber == 0 || ObjectIndex < 0 || !SerialNumbersMatch())
    {
        return false;
    }
    // The thread-safe test stops at the serial check and never reads the object table.
    if (bThreadsafeTest)
    {
        return true;
    }
    UObject* Object = ObjectAtIndex(ObjectIndex);
    return Object != nullptr && (bEvenIfPendingKill || !Object->HasAnyFlags(RF_PendingKill));
}

bool FWeakObjectPtr::IsDangling(bool bIncludingIfPendingKill, bool bThreadsafeTest) const
{
    // A pointer that was never set is not dangling, while a set one whose serial no longer matches
    // is.
    if (SerialNumber == 0)
    {
        return false;
    }
    if (ObjectIndex < 0 || !SerialNumbersMatch())
    {
        return true;
    }
    if (bThreadsafeTest)
    {
        return false;
    }
    UObject* Object = ObjectAtIndex(ObjectIndex);
    if (Object == nullptr)
    {
        return true;
    }
    // A pending-kill object counts as dangling only when the caller asks for it.
    return bIncludingIfPendingKill && Object->HasAnyFlags(RF_PendingKill);
}

void FWeakObjectPtr::Serialize(FArchive& Ar)
{
    // Reference collection never sees weak references unless it may rewrite them.
    if (Ar.IsObjectReferenceCollector() && !Ar.IsModifyingWeakAndStrongReferences())
    {
        return;
    }
    // The object travels through the archive's object serializer, which may replace it.
    UObject* Object = Get(true);
    Ar << Object;
    // Only loading or reference-rewriting archives write the result back; a plain save leaves the
    // pointer as it was.
    if (Ar.IsLoading() || Ar.IsModifyingWeakAndStrongReferences())
    {
        *this = Object;
    }
}

FArchive& operator<<(FArchive& Ar, FWeakObjectPtr& Ptr)
{
    Ptr.Serialize(Ar);
    return Ar;
}

// ---- the object system's answers to script-side delegates (Delegates/DynamicDelegate.h) ----

namespace
{
    class FObjectSystemDelegateResolver final : public IDelegateObjectResolver
    {
    public:
        // Resolves a delegate's stored index and serial the same way FWeakObjectPtr::Get does.
        UObject* ResolveWeakObject(int32 ObjectIndex, int32 ObjectSerialNumber, bool bEvenIfPendingKill) const override
        {
            // The index is checked against the table first: a delegate read from a file may name any.
            if (ObjectSerialNumber == 0 || ObjectIndex < 0 || ObjectIndex >= GObjectTable.Num()
                || GetObjectSerialNumbers().Get(ObjectIndex) != ObjectSerialNumber)
            {
                return nullptr;
            }
            UObject* Object = ObjectAtIndex(ObjectIndex);
            if (Object == nullptr || (!bEvenIfPendingKill && Object->HasAnyFlags(RF_PendingKill)))
            {
                return nullptr;
            }
            return Object;
        }

        UFunction* FindFunction(UObject* Object, FName FunctionName) const override
        {
            // A null object yields no function instead of a call through null.
            return Object != nullptr ? Object->FindFunction(FunctionName) : nullptr;
        }
    };

    // Installed while the program starts; it only answers once objects exist.
    struct FDelegateResolverInstaller
    {
        FDelegateResolverInstaller()
        {
            // The resolver is a function-local static, so the pointer handed to FDynamicDelegate
            // stays valid for the rest of the program.
            static FObjectSystemDelegateResolver Resolver;
            FDynamicDelegate::SetObjectResolver(&Resolver);
        }
    } GDelegateResolverInstaller;
}
