// TSharedPtr: a reference-counted owner of one object.
//
// The count lives in a reference controller beside the object; the object is destroyed
// when the last pointer lets go. ESPMode::Fast counts with plain integers and belongs to
// one thread at a time; ESPMode::ThreadSafe counts atomically.
#pragma once

#include "CoreTypes.h"

#include <atomic>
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
    };

    template <>
    struct TReferenceCount<ESPMode::ThreadSafe>
    {
        std::atomic<int32> Value{1};
        FORCEINLINE void Increment() { Value.fetch_add(1, std::memory_order_relaxed); }
        FORCEINLINE bool Decrement() { return Value.fetch_sub(1, std::memory_order_acq_rel) == 1; }
        FORCEINLINE int32 Get() const { return Value.load(std::memory_order_relaxed); }
    };

    // Owns the count and knows how to destroy the object.
    template <ESPMode Mode>
    class TReferenceController
    {
    public:
        virtual ~TReferenceController() = default;
        virtual void DestroyObject() = 0;

        TReferenceCount<Mode> Count;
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

    struct FDefaultDeleter
    {
        template <typename ObjectType>
        void operator()(ObjectType* Object) const
        {
            delete Object;
        }
    };
}

template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TSharedPtr
{
    template <typename OtherType, ESPMode OtherMode>
    friend class TSharedPtr;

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
            delete Controller;
        }
        Controller = nullptr;
        Pointer = nullptr;
    }

    ObjectType* Pointer = nullptr;
    FController* Controller = nullptr;
};

// A new object owned by a shared pointer.
template <typename ObjectType, ESPMode Mode = ESPMode::Fast, typename... ArgTypes>
TSharedPtr<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
    return TSharedPtr<ObjectType, Mode>(new ObjectType(std::forward<ArgTypes>(Args)...));
}
