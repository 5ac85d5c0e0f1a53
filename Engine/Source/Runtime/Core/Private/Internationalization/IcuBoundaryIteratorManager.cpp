/*
 * Keeps ICU break iterators for the default locale in a locked map keyed by ids from a
 * process-wide counter, and gives callers only the id, as an FWeakBreakIterator. Pin turns an id
 * into a counted reference that lasts for one operation. ReleaseIterator drops the map's
 * reference, and an iterator is deleted when its last reference goes, which can be outside the
 * lock. CreateBoundaryIteratorManager starts ICU and then makes the single manager; Get returns
 * null before that call and after DestroyBoundaryIteratorManager.
 */
#include "Internationalization/IcuBoundaryIteratorManager.h"

#include "Internationalization/IcuInitializer.h"

#include <atomic>

#include <unicode/brkiter.h>
#include <unicode/locid.h>

namespace
{
    // The compare-exchange publishes this pointer with release ordering and readers load it with
    // acquire, so a thread that sees the pointer also sees a fully constructed manager.
    std::atomic<FIcuBoundaryIteratorManager*> GBoundaryIteratorManager{nullptr};
    // Ids start at 1 and are never reused in the process; relaxed ordering is enough because only
    // their uniqueness matters.
    std::atomic<uint64> GNextBreakIteratorId{1};
}

FIcuBoundaryIteratorManager* FIcuBoundaryIteratorManager::Get()
{
    return GBoundaryIteratorManager.load(std::memory_order_acquire);
}

FIcuBoundaryIteratorManager::~FIcuBoundaryIteratorManager()
{
    // Pinned iterators stay alive with their callers; the rest go now.
    TMap<uint64, FBreakIteratorRef> Released;
    {
        FScopeLock ScopeLock(&Lock);
        // Moving the map out under the lock means the iterators are deleted when Released leaves
        // scope, after the lock is dropped.
        Released = std::move(Iterators);
        Iterators.Empty();
    }
}

FWeakBreakIterator FIcuBoundaryIteratorManager::Add(icu::BreakIterator* Created)
{
    if (Created == nullptr)
    {
        return FWeakBreakIterator();
    }
    FBreakIteratorRef Strong(Created);
    FWeakBreakIterator Weak;
    Weak.Id = GNextBreakIteratorId.fetch_add(1, std::memory_order_relaxed);
    FScopeLock ScopeLock(&Lock);
    Iterators.Add(Weak.Id, std::move(Strong));
    return Weak;
}

FWeakBreakIterator FIcuBoundaryIteratorManager::MakeCharacterIterator()
{
    UErrorCode Status = U_ZERO_ERROR;
    icu::BreakIterator* Created = icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), Status);
    // On failure, anything ICU returned is deleted and Add receives null, so the caller gets an
    // unset handle.
    if (U_FAILURE(Status))
    {
        delete Created;
        Created = nullptr;
    }
    return Add(Created);
}

FWeakBreakIterator FIcuBoundaryIteratorManager::MakeLineIterator()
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

FWeakBreakIterator FIcuBoundaryIteratorManager::MakeWordIterator()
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

void FIcuBoundaryIteratorManager::ReleaseIterator(FWeakBreakIterator& Iterator)
{
    if (Iterator.IsSet())
    {
        FBreakIteratorRef Removed;
        {
            FScopeLock ScopeLock(&Lock);
            if (FBreakIteratorRef* Found = Iterators.Find(Iterator.Id))
            {
                // Moved out so that the final deletion, when this is the last reference, happens
                // as Removed leaves scope outside the lock.
                Removed = std::move(*Found);
                Iterators.Remove(Iterator.Id);
            }
        }
        // The ICU iterator is deleted here, outside the lock, unless an operation still pins it.
    }
    Iterator = FWeakBreakIterator();
}

FBreakIteratorRef FIcuBoundaryIteratorManager::Pin(const FWeakBreakIterator& Iterator)
{
    if (!Iterator.IsSet())
    {
        return FBreakIteratorRef();
    }
    FScopeLock ScopeLock(&Lock);
    const FBreakIteratorRef* Found = Iterators.Find(Iterator.Id);
    // The returned copy keeps the iterator alive for the caller even if another thread releases it
    // meanwhile.
    return Found ? *Found : FBreakIteratorRef();
}

int32 FIcuBoundaryIteratorManager::Num()
{
    FScopeLock ScopeLock(&Lock);
    return Iterators.Num();
}

void CreateBoundaryIteratorManager()
{
    if (GBoundaryIteratorManager.load(std::memory_order_acquire) != nullptr)
    {
        return;
    }
    FIcuInitializer::EnsureInitialized();
    FIcuBoundaryIteratorManager* Manager = new FIcuBoundaryIteratorManager();
    FIcuBoundaryIteratorManager* Expected = nullptr;
    // If another thread installed its manager first, ours is deleted and theirs is kept.
    if (!GBoundaryIteratorManager.compare_exchange_strong(Expected, Manager, std::memory_order_acq_rel))
    {
        delete Manager;
    }
}

void DestroyBoundaryIteratorManager()
{
    // The pointer is swapped with null before deletion, so a second call deletes nothing.
    delete GBoundaryIteratorManager.exchange(nullptr, std::memory_order_acq_rel);
}
