// TWeakObjectPtr: the typed form of FWeakObjectPtr (same 8 bytes, no address kept).
#pragma once

#include "UObject/WeakObjectPtr.h"

#include <type_traits>

template <typename T>
class TWeakObjectPtr
{
public:
    TWeakObjectPtr() = default;
    TWeakObjectPtr(std::nullptr_t) {}
    // The raw-pointer constructor and assignment call CheckDerived, so they compile only for a T
    // derived from UObject; the pointer is kept as the index and serial number that
    // FWeakObjectPtr's assignment stores, never as an address.
    TWeakObjectPtr(const T* Object) : WeakPtr(static_cast<const UObject*>(Object)) { CheckDerived(); }
    // Enabled only when OtherT* converts to T*, so a pointer to a derived type can become a
    // pointer to its base but not the other way; only the untyped index and serial number are
    // copied.
    template <typename OtherT, typename = std::enable_if_t<std::is_convertible_v<OtherT*, T*>>>
    TWeakObjectPtr(const TWeakObjectPtr<OtherT>& Other) : WeakPtr(Other.GetWeakPtr()) {}

    TWeakObjectPtr& operator=(const T* Object)
    {
        CheckDerived();
        WeakPtr = static_cast<const UObject*>(Object);
        return *this;
    }
    template <typename OtherT, typename = std::enable_if_t<std::is_convertible_v<OtherT*, T*>>>
    TWeakObjectPtr& operator=(const TWeakObjectPtr<OtherT>& Other)
    {
        WeakPtr = Other.GetWeakPtr();
        return *this;
    }

    void Reset() { WeakPtr.Reset(); }

    // The static_cast is unchecked; it relies on the pointer having been set only from T or a type
    // convertible to T.
    T* Get(bool bEvenIfPendingKill = false) const { return static_cast<T*>(WeakPtr.Get(bEvenIfPendingKill)); }
    T* operator->() const { return Get(); }
    // Dereferences Get() without a test, so a gone, unreachable or pending-kill object gives a
    // null reference; check IsValid or the bool conversion first.
    T& operator*() const { return *Get(); }
    // Uses IsValid's defaults: pending-kill objects count as invalid and the test is not the
    // thread-safe one.
    explicit operator bool() const { return WeakPtr.IsValid(); }

    bool IsValid(bool bEvenIfPendingKill = false, bool bThreadsafeTest = false) const
    {
        return WeakPtr.IsValid(bEvenIfPendingKill, bThreadsafeTest);
    }
    bool IsDangling(bool bIncludingIfPendingKill = true, bool bThreadsafeTest = false) const
    {
        return WeakPtr.IsDangling(bIncludingIfPendingKill, bThreadsafeTest);
    }

    // Compares the untyped pointers: equal for the same index and serial number, and also whenever
    // both are invalid, so two different dead pointers compare equal.
    template <typename OtherT>
    bool operator==(const TWeakObjectPtr<OtherT>& Other) const { return WeakPtr == Other.GetWeakPtr(); }
    template <typename OtherT>
    bool operator!=(const TWeakObjectPtr<OtherT>& Other) const { return !(WeakPtr == Other.GetWeakPtr()); }
    // Compares the resolved object, so a stale pointer equals nullptr.
    bool operator==(const T* Object) const { return Get() == Object; }
    bool operator!=(const T* Object) const { return Get() != Object; }

    const FWeakObjectPtr& GetWeakPtr() const { return WeakPtr; }
    void Serialize(FArchive& Ar) { WeakPtr.Serialize(Ar); }

    friend uint32 GetTypeHash(const TWeakObjectPtr& Ptr) { return GetTypeHash(Ptr.WeakPtr); }
    friend FArchive& operator<<(FArchive& Ar, TWeakObjectPtr& Ptr)
    {
        Ptr.WeakPtr.Serialize(Ar);
        return Ar;
    }

private:
    static void CheckDerived()
    {
        static_assert(std::is_base_of_v<UObject, T>, "TWeakObjectPtr can only point to UObject-derived types");
    }

    FWeakObjectPtr WeakPtr;
};
