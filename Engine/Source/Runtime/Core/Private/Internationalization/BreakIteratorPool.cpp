/*
 * Keeps ICU break iterators in one process-wide pool, keyed by a unique 64-bit id, and hands
 * callers weak handles that hold only that id. A caller pins a handle to get a strong reference
 * for the length of one operation. DestroyIterator drops the pool's own reference, so the ICU
 * object goes away once the last pin is released. CreateBreakIteratorPool installs the single
 * instance. Get then returns it until DestroyBreakIteratorPool clears it, after which Get returns
 * null. A lock guards the id map, and ids come from a separate atomic counter.
 */
#include "Internationalization/BreakIteratorPool.h"

#include "Internationalization/IcuInitializer.h"

#include <atomic>

#include <unicode/brkiter.h>
#include <unicode/locid.h>

namespace
{
    // Null until CreateBreakIteratorPool publishes a pool. The acquire loads in Get pair with the
    // acq_rel exchanges that publish and clear it.
    std::atomic<FBreakIteratorPool*> GBreakIteratorPool{nullptr};
    // Starts at 1 and only increases, so an id is not reused while the program runs. A handle to a
    // destroyed iterator therefore cannot match an iterator created later.
    std::atomic<uint64> GNextBreakIteratorId{1};
}

FBreakIteratorPool* FBreakIteratorPool::Get()
{
    return GBreakIteratorPool.load(std::memory_order_acquire);
}

FBreakIteratorPool::~FBreakIteratorPool()
{
    // Pinned iterators stay alive with their callers; the rest go now.
    TMap<uint64, FBreakIteratorRef> Released;
    {
        FScopeLock ScopeLock(&Lock);
        // Moving the map into a local lets the pool's strong references be released when Released
        // goes out of scope, after the lock has already been dropped.
        Released = std::move(Iterators);
        Iterators.Empty();
    }
}

FWeakBreakIterator FBreakIteratorPool::Add(icu::BreakIterator* Created)
{
    // A null iterator gives an unset handle and uses up no id.
    if (Created == nullptr)
    {
        return FWeakBreakIterator();
    }
    FBreakIteratorRef Strong(Created);
    FWeakBreakIterator Weak;
    // The id is taken before the lock, and relaxed ordering is enough because only its uniqueness
    // matters.
    Weak.Id = GNextBreakIteratorId.fetch_add(1, std::memory_order_relaxed);
    FScopeLock ScopeLock(&Lock);
    Iterators.Add(Weak.Id, std::move(Strong));
    return Weak;
}

FWeakBreakIterator FBreakIteratorPool::CreateCharacterIterator()
{
    UErrorCode Status = U_ZERO_ERROR;
    icu::BreakIterator* Created = icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), Status);
    if (U_FAILURE(Status))
    {
        // The object is dropped on any failure status, so Add returns an unset handle instead of
        // pooling a half-made iterator.
        delete Created;
        Created = nullptr;
    }
    return Add(Created);
}

FWeakBreakIterator FBreakIteratorPool::CreateLineIterator()
{
    UErrorCode Status = U_ZERO_ERROR;
    icu::BreakIterator* Created = icu::BreakIterator::createLineInstance(icu::Locale::getDefault(), Status);
    if (U_FAILURE(Status))
    {
        delete Created;
        Created = nullptr;
    }
    return Add(Created);
}

FWeakBreakIterator FBreakIteratorPool::CreateWordIterator()
{
    UErrorCode Status = U_ZERO_ERROR;
    icu::BreakIterator* Created = icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), Status);
    if (U_FAILURE(Status))
    {
        delete Created;
        Created = nullptr;
    }
    return Add(Created);
}

void FBreakIteratorPool::DestroyIterator(FWeakBreakIterator& Iterator)
{
    if (Iterator.IsSet())
    {
        // Declared outside the locked scope so the removed reference is released only after the
        // lock is freed.
        FBreakIteratorRef Removed;
        {
            FScopeLock ScopeLock(&Lock);
            if (FBreakIteratorRef* Found = Iterators.Find(Iterator.Id))
            {
                Removed = std::move(*Found);
                Iterators.Remove(Iterator.Id);
            }
        }
        // The ICU iterator is deleted here, outside the lock, unless an operation still pins it.
    }
    // The caller's handle is always cleared, even when its id was already gone from the map.
    Iterator = FWeakBreakIterator();
}

FBreakIteratorRef FBreakIteratorPool::Pin(const FWeakBreakIterator& Iterator)
{
    if (!Iterator.IsSet())
    {
        return FBreakIteratorRef();
    }
    FScopeLock ScopeLock(&Lock);
    const FBreakIteratorRef* Found = Iterators.Find(Iterator.Id);
    // The reference is copied while the lock is held. A destroyed id gives an empty reference.
    return Found ? *Found : FBreakIteratorRef();
}

int32 FBreakIteratorPool::Num()
{
    FScopeLock ScopeLock(&Lock);
    return Iterators.Num();
}

void CreateBreakIteratorPool()
{
    // Fast path: a second call does nothing once a pool exists.
    if (GBreakIteratorPool.load(std::memory_order_acquire) != nullptr)
    {
        return;
    }
    FIcuInitializer::EnsureInitialized();
    FBreakIteratorPool* Pool = new FBreakIteratorPool();
    FBreakIteratorPool* Expected = nullptr;
    // If two threads race, the one whose compare-exchange fails deletes its own pool, so only the
    // first pool stays installed.
    if (!GBreakIteratorPool.compare_exchange_strong(Expected, Pool, std::memory_order_acq_rel))
    {
        delete Pool;
    }
}

void DestroyBreakIteratorPool()
{
    // The pointer is cleared before the pool is deleted, so a later Get sees null rather than a
    // dying pool.
    delete GBreakIteratorPool.exchange(nullptr, std::memory_order_acq_rel);
}
