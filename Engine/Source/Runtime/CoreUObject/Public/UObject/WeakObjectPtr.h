// Weak references to objects by (index in the object table, serial number of that index).
//
// A serial number is handed out the first time an index is pointed to weakly and is reset
// to 0 when the object at that index is deleted, so a pointer whose slot was freed and
// reused never resolves to the new occupant. The serial table is the one part of the
// object system that other threads may touch: blocks and entries are installed with
// compare-and-exchange and the counter is an atomic increment.
#pragma once

#include "CoreTypes.h"
#include "UObject/UObjectArray.h"

#include <atomic>

class UObject;
class FArchive;

// Serial numbers of object indices: 4096 lazily allocated blocks of 16384 entries each.
// Entry 0 means "no serial number yet". Serial numbers start after 1000 and are never reused.
class FObjectSerialNumbers : public FObjectDeleteListener
{
public:
    enum
    {
        SERIAL_NUMBER_BLOCK_SIZE = 16384,
        MAX_SERIAL_NUMBER_BLOCKS = 4096,
        START_SERIAL_NUMBER = 1000,
    };

    FObjectSerialNumbers();
    virtual ~FObjectSerialNumbers();

    // The serial number of Index, allocating the block and the number when needed.
    // Safe to call from any thread.
    int32 GetOrAllocate(int32 Index);
    // The serial number of Index, or 0 when it has none. Allocates nothing; any thread.
    int32 Get(int32 Index) const;
    // Resets the entry of a deleted object's index.
    virtual void OnObjectDeleted(const UObjectBase* Object, int32 Index) override;

    // The last serial number handed out.
    int32 GetLastSerialNumber() const { return LastSerialNumber.load(std::memory_order_relaxed); }
    // Base of the block table, for debugger visualisers.
    std::atomic<int32*>* GetBlocks() { return Blocks; }

private:
    std::atomic<int32*> Blocks[MAX_SERIAL_NUMBER_BLOCKS];
    std::atomic<int32> LastSerialNumber;
};

// The process-wide serial-number manager; registered with the object table as its first
// delete listener at start-up.
FObjectSerialNumbers& GetObjectSerialNumbers();

struct FWeakObjectPtr
{
    FWeakObjectPtr() = default;
    FWeakObjectPtr(const UObject* Object) { *this = Object; }

    // Points to Object (null resets).
    FWeakObjectPtr& operator=(const UObject* Object);

    void Reset()
    {
        ObjectIndex = INDEX_NONE;
        SerialNumber = 0;
    }

    // The object, or null when it is gone, unreachable, or pending kill (unless accepted).
    UObject* Get(bool bEvenIfPendingKill = false) const;
    // Whether Get would return the object. The thread-safe form reads only the serial table.
    bool IsValid(bool bEvenIfPendingKill = false, bool bThreadsafeTest = false) const;
    // Whether the pointer was set once and its object is gone. A never-set pointer is not.
    bool IsDangling(bool bIncludingIfPendingKill = true, bool bThreadsafeTest = false) const;

    bool operator==(const FWeakObjectPtr& Other) const
    {
        return (ObjectIndex == Other.ObjectIndex && SerialNumber == Other.SerialNumber)
            || (!IsValid() && !Other.IsValid());
    }
    bool operator!=(const FWeakObjectPtr& Other) const { return !(*this == Other); }

    // Weak references never keep an object alive: an archive that only collects references
    // without rewriting weak ones leaves the pointer alone.
    void Serialize(FArchive& Ar);

    int32 GetObjectIndex() const { return ObjectIndex; }
    int32 GetSerialNumber() const { return SerialNumber; }

    friend uint32 GetTypeHash(const FWeakObjectPtr& Ptr)
    {
        return uint32(Ptr.ObjectIndex) ^ uint32(Ptr.SerialNumber);
    }

private:
    bool SerialNumbersMatch() const;

    int32 ObjectIndex = INDEX_NONE;
    int32 SerialNumber = 0;
};

FArchive& operator<<(FArchive& Ar, FWeakObjectPtr& Ptr);
