// The native bindings: a method of a raw object (kind 2), a plain function (kind 5) and a
// function object (kind 6). Each may carry a payload: values copied into the binding and
// passed to the callable after the call's own arguments. Copying a binding copies its
// payload; destroying it destroys the payload.
#pragma once

#include "CoreTypes.h"
#include "Delegates/DelegateBinding.h"
#include "UObject/NameTypes.h"

#include <new>
#include <type_traits>
#include <utility>

// Payload storage: one slot per value, passed on as const references in declaration order.
template <SIZE_T Index, typename ValueType>
struct TDelegatePayloadSlot
{
    ValueType Value;
};

template <typename IndexSequence, typename... PayloadTypes>
class TDelegatePayloadImpl;

template <SIZE_T... Indices, typename... PayloadTypes>
class TDelegatePayloadImpl<std::index_sequence<Indices...>, PayloadTypes...>
    : private TDelegatePayloadSlot<Indices, PayloadTypes>...
{
public:
    // The tag keeps this constructor from standing in for the copy constructor.
    enum class EInit { Values };

    template <typename... ArgTypes>
    explicit TDelegatePayloadImpl(EInit, ArgTypes&&... Values)
        : TDelegatePayloadSlot<Indices, PayloadTypes>{ std::forward<ArgTypes>(Values) }...
    {
    }

    // Calls Callable(Args..., Payload...).
    template <typename CallableType, typename... ArgTypes>
    decltype(auto) Call(CallableType&& Callable, ArgTypes&&... Args) const
    {
        return std::forward<CallableType>(Callable)(std::forward<ArgTypes>(Args)...,
            static_cast<const TDelegatePayloadSlot<Indices, PayloadTypes>&>(*this).Value...);
    }
};

template <typename... PayloadTypes>
using TDelegatePayload = TDelegatePayloadImpl<std::index_sequence_for<PayloadTypes...>, PayloadTypes...>;

// The code address a member-function pointer calls on Object. Member-function pointers
// are two words here: a non-virtual method holds its address (even); a virtual one holds
// 1 + its byte offset in the vtable, and the second word adjusts the object pointer.
template <typename MethodType>
const void* GetMethodCodeAddress(const void* Object, MethodType Method)
{
    static_assert(sizeof(MethodType) == 2 * sizeof(void*), "unexpected member-function pointer layout");
    struct FRepresentation
    {
        UPTRINT Pointer;
        PTRINT Adjustment;
    } Rep;
    __builtin_memcpy(&Rep, &Method, sizeof(Rep));
    if ((Rep.Pointer & 1) == 0)
    {
        return reinterpret_cast<const void*>(Rep.Pointer);
    }
    if (!Object)
    {
        return nullptr;
    }
    const char* AdjustedThis = static_cast<const char*>(Object) + Rep.Adjustment;
    const char* VTable = *reinterpret_cast<const char* const*>(AdjustedThis);
    return *reinterpret_cast<const void* const*>(VTable + (Rep.Pointer - 1));
}

// A binding of type BindingType can be made in Size bytes at Memory.
template <typename BindingType>
bool FitsBindingStorage(const void* Memory, SIZE_T Size)
{
    return sizeof(BindingType) <= Size && UPTRINT(Memory) % alignof(BindingType) == 0;
}

template <typename FuncType, typename UserClass, typename MethodType, typename... PayloadTypes>
class TRawMethodBinding;

// A method of an object held by a plain pointer; always safe to execute: the caller
// keeps the object alive while the binding exists.
template <typename RetValType, typename... ParamTypes, typename UserClass, typename MethodType, typename... PayloadTypes>
class TRawMethodBinding<RetValType(ParamTypes...), UserClass, MethodType, PayloadTypes...> final
    : public TDelegateBinding<RetValType(ParamTypes...)>
{
    static_assert(std::is_member_function_pointer_v<MethodType>, "a raw binding needs a member function");

public:
    template <typename... ArgTypes>
    TRawMethodBinding(UserClass* InObject, MethodType InMethod, ArgTypes&&... InPayload)
        : Object(InObject)
        , Method(InMethod)
        , Payload(TDelegatePayload<PayloadTypes...>::EInit::Values, std::forward<ArgTypes>(InPayload)...)
        , Handle(NewDelegateHandle())
    {
    }

    TRawMethodBinding(const TRawMethodBinding&) = default;
    TRawMethodBinding& operator=(const TRawMethodBinding&) = delete;

    FName GetFunctionName() const override { return FName(); }
    const void* GetCodeAddress() const override { return GetMethodCodeAddress(Object, Method); }
    const void* GetBoundObject() const override { return Object; }
    EDelegateBindingKind GetKind() const override { return EDelegateBindingKind::RawMethod; }
    bool HasSameObject(const void* InObject) const override { return InObject != nullptr && InObject == GetBoundObject(); }
    bool IsSafeToExecute() const override { return true; }
    uint64 GetHandle() const override { return Handle; }
    TRawMethodBinding* CreateCopy() const override { return new TRawMethodBinding(*this); }
    TRawMethodBinding* CreateCopyIn(void* Memory, SIZE_T Size) const override
    {
        return FitsBindingStorage<TRawMethodBinding>(Memory, Size) ? new (Memory) TRawMethodBinding(*this) : nullptr;
    }

    bool IsSameBinding(const IDelegateBinding& Other) const override
    {
        return IsMethodBindingKind(Other.GetKind()) && Other.GetBoundObject() == GetBoundObject()
            && Other.GetCodeAddress() == GetCodeAddress();
    }

    RetValType Execute(ParamTypes... Params) const override
    {
        UserClass* const Target = Object;
        const MethodType Called = Method;
        return Payload.Call(
            [Target, Called](auto&&... Args) -> RetValType { return (Target->*Called)(std::forward<decltype(Args)>(Args)...); },
            std::forward<ParamTypes>(Params)...);
    }

private:
    UserClass* Object;
    MethodType Method;
    TDelegatePayload<PayloadTypes...> Payload;
    uint64 Handle;
};

template <typename FuncType, typename FunctionPtrType, typename... PayloadTypes>
class TStaticFunctionBinding;

// A plain function; always safe to execute.
template <typename RetValType, typename... ParamTypes, typename FunctionPtrType, typename... PayloadTypes>
class TStaticFunctionBinding<RetValType(ParamTypes...), FunctionPtrType, PayloadTypes...> final
    : public TDelegateBinding<RetValType(ParamTypes...)>
{
    static_assert(std::is_pointer_v<FunctionPtrType> && std::is_function_v<std::remove_pointer_t<FunctionPtrType>>,
        "a function binding needs a function pointer");

public:
    template <typename... ArgTypes>
    explicit TStaticFunctionBinding(FunctionPtrType InFunction, ArgTypes&&... InPayload)
        : Function(InFunction)
        , Payload(TDelegatePayload<PayloadTypes...>::EInit::Values, std::forward<ArgTypes>(InPayload)...)
        , Handle(NewDelegateHandle())
    {
    }

    TStaticFunctionBinding(const TStaticFunctionBinding&) = default;
    TStaticFunctionBinding& operator=(const TStaticFunctionBinding&) = delete;

    FName GetFunctionName() const override { return FName(); }
    const void* GetCodeAddress() const override { return reinterpret_cast<const void*>(Function); }
    const void* GetBoundObject() const override { return nullptr; }
    EDelegateBindingKind GetKind() const override { return EDelegateBindingKind::StaticFunction; }
    bool HasSameObject(const void*) const override { return false; }
    bool IsSafeToExecute() const override { return true; }
    uint64 GetHandle() const override { return Handle; }
    TStaticFunctionBinding* CreateCopy() const override { return new TStaticFunctionBinding(*this); }
    TStaticFunctionBinding* CreateCopyIn(void* Memory, SIZE_T Size) const override
    {
        return FitsBindingStorage<TStaticFunctionBinding>(Memory, Size) ? new (Memory) TStaticFunctionBinding(*this) : nullptr;
    }

    bool IsSameBinding(const IDelegateBinding& Other) const override
    {
        return Other.GetKind() == EDelegateBindingKind::StaticFunction && Other.GetCodeAddress() == GetCodeAddress();
    }

    RetValType Execute(ParamTypes... Params) const override
    {
        return Payload.Call(Function, std::forward<ParamTypes>(Params)...);
    }

private:
    FunctionPtrType Function;
    TDelegatePayload<PayloadTypes...> Payload;
    uint64 Handle;
};

template <typename FuncType, typename FunctorType, typename... PayloadTypes>
class TFunctorBinding;

// A function object (such as a lambda) held by value; always safe to execute. A function
// object has no identity to compare, so IsSameBinding is false for every other binding.
template <typename RetValType, typename... ParamTypes, typename FunctorType, typename... PayloadTypes>
class TFunctorBinding<RetValType(ParamTypes...), FunctorType, PayloadTypes...> final
    : public TDelegateBinding<RetValType(ParamTypes...)>
{
public:
    template <typename InFunctorType, typename... ArgTypes>
    explicit TFunctorBinding(InFunctorType&& InFunctor, ArgTypes&&... InPayload)
        : Functor(std::forward<InFunctorType>(InFunctor))
        , Payload(TDelegatePayload<PayloadTypes...>::EInit::Values, std::forward<ArgTypes>(InPayload)...)
        , Handle(NewDelegateHandle())
    {
    }

    TFunctorBinding(const TFunctorBinding&) = default;
    TFunctorBinding& operator=(const TFunctorBinding&) = delete;

    FName GetFunctionName() const override { return FName(); }
    const void* GetCodeAddress() const override { return nullptr; }
    const void* GetBoundObject() const override { return nullptr; }
    EDelegateBindingKind GetKind() const override { return EDelegateBindingKind::Functor; }
    bool HasSameObject(const void*) const override { return false; }
    bool IsSafeToExecute() const override { return true; }
    uint64 GetHandle() const override { return Handle; }
    TFunctorBinding* CreateCopy() const override { return new TFunctorBinding(*this); }
    TFunctorBinding* CreateCopyIn(void* Memory, SIZE_T Size) const override
    {
        return FitsBindingStorage<TFunctorBinding>(Memory, Size) ? new (Memory) TFunctorBinding(*this) : nullptr;
    }
    bool IsSameBinding(const IDelegateBinding& Other) const override { return &Other == this; }

    RetValType Execute(ParamTypes... Params) const override
    {
        return Payload.Call(Functor, std::forward<ParamTypes>(Params)...);
    }

private:
    // Mutable: a function object may change its own state when called (mutable lambdas).
    mutable FunctorType Functor;
    TDelegatePayload<PayloadTypes...> Payload;
    uint64 Handle;
};
