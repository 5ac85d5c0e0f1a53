// TSharedPtr: a reference-counted owner of one object; TWeakPtr observes one without
// keeping it alive; TSharedFromThis lets an object hand out shared pointers to itself.
//
// The counts live in a reference controller beside the object (MakeShared puts the object
// inside its controller: one allocation for both); the object is destroyed when the last
// shared pointer lets go, the controller when the last weak pointer does (all shared
// pointers together hold one weak reference). ESPMode::Fast counts with plain integers and belongs to
// one thread at a time; ESPMode::ThreadSafe counts atomically.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

enum class ESPMode
{
    Fast,
    ThreadSafe,
};

namespace SharedPointerInternals
{
    template <ESPMode Mode>
    struct TReferenceCount
    {
        int32 Value = 1;
        FORCEINLINE void Increment() { ++Value; }
        // True when the count reached zero.
        FORCEINLINE bool Decrement() { return --Value == 0; }
        FORCEINLINE int32 Get() const { return Value; }
        // Adds one unless the count is zero; true when it added.
        FORCEINLINE bool IncrementIfNotZero()
        {
            if (Value == 0)
            {
                return false;
            }
            ++Value;
            return true;
        }
    };

    template <>
    struct TReferenceCount<ESPMode::ThreadSafe>
    {
        std::atomic<int32> Value{1};
        FORCEINLINE void Increment() { Value.fetch_add(1, std::memory_order_relaxed); }
        FORCEINLINE bool Decrement() { return Value.fetch_sub(1, std::memory_order_acq_rel) == 1; }
        FORCEINLINE int32 Get() const { return Value.load(std::memory_order_relaxed); }
        FORCEINLINE bool IncrementIfNotZero()
        {
            int32 Current = Value.load(std::memory_order_relaxed);
            while (Current != 0)
            {
                if (Value.compare_exchange_weak(Current, Current + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                {
                    return true;
                }
            }
            return false;
        }
    };

    // Owns the count and knows how to destroy the object.
    template <ESPMode Mode>
    class TReferenceController
    {
    public:
        virtual ~TReferenceController() = default;
        virtual void DestroyObject() = 0;

        TReferenceCount<Mode> Count;
        // Weak pointers plus one for all shared pointers together.
        TReferenceCount<Mode> WeakCount;
    };

    template <ESPMode Mode, typename ObjectType, typename DeleterType>
    class TReferenceControllerWithDeleter final : public TReferenceController<Mode>
    {
    public:
        TReferenceControllerWithDeleter(ObjectType* InObject, DeleterType&& InDeleter)
            : Object(InObject)
            , Deleter(std::move(InDeleter))
        {
        }
        void DestroyObject() override { Deleter(Object); }

    private:
        ObjectType* Object;
        DeleterType Deleter;
    };

    // A controller that holds the object in its own storage.
    template <ESPMode Mode, typename ObjectType>
    class TReferenceControllerWithObject final : public TReferenceController<Mode>
    {
    public:
        template <typename... ArgTypes>
        explicit TReferenceControllerWithObject(ArgTypes&&... Args)
        {
            new (static_cast<void*>(Storage)) ObjectType(std::forward<ArgTypes>(Args)...);
        }
        ObjectType* GetObject() { return std::launder(reinterpret_cast<ObjectType*>(Storage)); }
        void DestroyObject() override { GetObject()->~ObjectType(); }

    private:
        alignas(ObjectType) unsigned char Storage[sizeof(ObjectType)];
    };

    struct FDefaultDeleter
    {
        template <typename ObjectType>
        void operator()(ObjectType* Object) const
        {
            delete Object;
        }
    };
}

template <typename ObjectType, ESPMode Mode>
class TWeakPtr;

template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TSharedPtr
{
    template <typename OtherType, ESPMode OtherMode>
    friend class TSharedPtr;
    template <typename OtherType, ESPMode OtherMode>
    friend class TWeakPtr;
    template <typename OtherType, ESPMode OtherMode, typename... ArgTypes>
    friend TSharedPtr<OtherType, OtherMode> MakeShared(ArgTypes&&... Args);

    typedef SharedPointerInternals::TReferenceController<Mode> FController;

public:
    TSharedPtr() = default;
    TSharedPtr(std::nullptr_t) {}

    // Takes ownership of Object (null gives an empty pointer); destroyed with delete.
    template <typename OtherType>
    explicit TSharedPtr(OtherType* Object)
        : TSharedPtr(Object, SharedPointerInternals::FDefaultDeleter())
    {
    }

    // Takes ownership of Object; Deleter(Object) destroys it when the last pointer goes.
    template <typename OtherType, typename DeleterType>
    TSharedPtr(OtherType* Object, DeleterType&& Deleter)
        : Pointer(Object)
    {
        if (Object != nullptr)
        {
            Controller = new SharedPointerInternals::TReferenceControllerWithDeleter<Mode, OtherType, std::decay_t<DeleterType>>(
                Object, std::decay_t<DeleterType>(std::forward<DeleterType>(Deleter)));
            // An object that can hand out shared pointers to itself learns its first owner.
            if constexpr (requires { Object->InitWeakThis(*this); })
            {
                Object->InitWeakThis(*this);
            }
        }
    }

    TSharedPtr(const TSharedPtr& Other)
        : Pointer(Other.Pointer)
        , Controller(Other.Controller)
    {
        AddReference();
    }

    TSharedPtr(TSharedPtr&& Other)
        : Pointer(Other.Pointer)
        , Controller(Other.Controller)
    {
        Other.Pointer = nullptr;
        Other.Controller = nullptr;
    }

    // A pointer to a derived type converts to a pointer to its base.
    template <typename OtherType>
        requires std::is_convertible_v<OtherType*, ObjectType*>
    TSharedPtr(const TSharedPtr<OtherType, Mode>& Other)
        : Pointer(Other.Pointer)
        , Controller(Other.Controller)
    {
        AddReference();
    }

    template <typename OtherType>
        requires std::is_convertible_v<OtherType*, ObjectType*>
    TSharedPtr(TSharedPtr<OtherType, Mode>&& Other)
        : Pointer(Other.Pointer)
        , Controller(Other.Controller)
    {
        Other.Pointer = nullptr;
        Other.Controller = nullptr;
    }

    ~TSharedPtr()
    {
        ReleaseReference();
    }

    TSharedPtr& operator=(const TSharedPtr& Other)
    {
        TSharedPtr Copy(Other);
        Swap(Copy);
        return *this;
    }

    TSharedPtr& operator=(TSharedPtr&& Other)
    {
        TSharedPtr Moved(std::move(Other));
        Swap(Moved);
        return *this;
    }

    TSharedPtr& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    // Lets go of the object; the pointer is empty afterwards.
    void Reset()
    {
        TSharedPtr Empty;
        Swap(Empty);
    }

    FORCEINLINE ObjectType* Get() const { return Pointer; }
    FORCEINLINE bool IsValid() const { return Pointer != nullptr; }
    FORCEINLINE explicit operator bool() const { return Pointer != nullptr; }
    FORCEINLINE ObjectType* operator->() const { return Pointer; }
    FORCEINLINE ObjectType& operator*() const { return *Pointer; }

    // The number of pointers sharing the object; 0 for an empty pointer.
    int32 GetSharedReferenceCount() const { return Controller ? Controller->Count.Get() : 0; }
    bool IsUnique() const { return GetSharedReferenceCount() == 1; }

    template <typename OtherType>
    FORCEINLINE bool operator==(const TSharedPtr<OtherType, Mode>& Other) const { return Pointer == Other.Pointer; }
    FORCEINLINE bool operator==(std::nullptr_t) const { return Pointer == nullptr; }

private:
    struct FAdoptTag
    {
    };

    // Adopts an object and the controller that already counts this one reference.
    template <typename OtherType>
    TSharedPtr(FAdoptTag, OtherType* Object, FController* InController)
        : Pointer(Object)
        , Controller(InController)
    {
        if constexpr (requires { Object->InitWeakThis(*this); })
        {
            Object->InitWeakThis(*this);
        }
    }

    void Swap(TSharedPtr& Other)
    {
        std::swap(Pointer, Other.Pointer);
        std::swap(Controller, Other.Controller);
    }

    void AddReference()
    {
        if (Controller != nullptr)
        {
            Controller->Count.Increment();
        }
    }

    void ReleaseReference()
    {
        if (Controller != nullptr && Controller->Count.Decrement())
        {
            Controller->DestroyObject();
            if (Controller->WeakCount.Decrement())
            {
                delete Controller;
            }
        }
        Controller = nullptr;
        Pointer = nullptr;
    }

    ObjectType* Pointer = nullptr;
    FController* Controller = nullptr;
};

// Observes an object owned by shared pointers without keeping it alive.
template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TWeakPtr
{
    typedef SharedPointerInternals::TReferenceController<Mode> FController;

public:
    TWeakPtr() = default;

    template <typename OtherType>
        requires std::is_convertible_v<OtherType*, ObjectType*>
    TWeakPtr(const TSharedPtr<OtherType, Mode>& Shared)
        : Pointer(Shared.Pointer)
        , Controller(Shared.Controller)
    {
        AddWeakReference();
    }

    TWeakPtr(const TWeakPtr& Other)
        : Pointer(Other.Pointer)
        , Controller(Other.Controller)
    {
        AddWeakReference();
    }

    ~TWeakPtr()
    {
        ReleaseWeakReference();
    }

    TWeakPtr& operator=(const TWeakPtr& Other)
    {
        TWeakPtr Copy(Other);
        std::swap(Pointer, Copy.Pointer);
        std::swap(Controller, Copy.Controller);
        return *this;
    }

    // A shared pointer to the object, or an empty one when it has been destroyed.
    TSharedPtr<ObjectType, Mode> Pin() const
    {
        TSharedPtr<ObjectType, Mode> Result;
        if (Controller != nullptr && Controller->Count.IncrementIfNotZero())
        {
            Result.Pointer = Pointer;
            Result.Controller = Controller;
        }
        return Result;
    }

    bool IsValid() const { return Controller != nullptr && Controller->Count.Get() > 0; }
    void Reset()
    {
        TWeakPtr Empty;
        *this = Empty;
    }

private:
    void AddWeakReference()
    {
        if (Controller != nullptr)
        {
            Controller->WeakCount.Increment();
        }
    }

    void ReleaseWeakReference()
    {
        if (Controller != nullptr && Controller->WeakCount.Decrement())
        {
            delete Controller;
        }
        Controller = nullptr;
        Pointer = nullptr;
    }

    ObjectType* Pointer = nullptr;
    FController* Controller = nullptr;
};

// Base of objects that hand out shared pointers to themselves. The weak self-reference is
// set when the object is first owned by a TSharedPtr; AsShared before that gives an empty
// pointer.
template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TSharedFromThis
{
public:
    TSharedPtr<ObjectType, Mode> AsShared() { return WeakThis.Pin(); }
    TSharedPtr<const ObjectType, Mode> AsShared() const
    {
        TSharedPtr<ObjectType, Mode> Shared = WeakThis.Pin();
        return Shared;
    }

    template <typename OwnerType>
    void InitWeakThis(const TSharedPtr<OwnerType, Mode>& Owner) const
    {
        if (!WeakThis.IsValid())
        {
            WeakThis = TSharedPtr<ObjectType, Mode>(Owner);
        }
    }

protected:
    TSharedFromThis() = default;
    // A copy is a new object: it does not share the original's self-reference.
    TSharedFromThis(const TSharedFromThis&) {}
    TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }
    ~TSharedFromThis() = default;

private:
    mutable TWeakPtr<ObjectType, Mode> WeakThis;
};

// A new object owned by a shared pointer, built inside its reference controller.
template <typename ObjectType, ESPMode Mode = ESPMode::Fast, typename... ArgTypes>
TSharedPtr<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
    auto* Controller = new SharedPointerInternals::TReferenceControllerWithObject<Mode, ObjectType>(std::forward<ArgTypes>(Args)...);
    return TSharedPtr<ObjectType, Mode>(typename TSharedPtr<ObjectType, Mode>::FAdoptTag(), Controller->GetObject(), Controller);
}
