// The binding behind every native delegate: one bound callable with its 64-bit handle.
//
// IDelegateBinding is untyped, so multicast storage, tickers and removal by handle or
// object work without knowing the call signature; TDelegateBinding<R(Args...)> adds the
// typed calls. Bindings are heap objects owned by exactly one delegate or list entry;
// copying a delegate copies its binding through CreateCopy, and the copy keeps the handle.
#pragma once

#include "CoreTypes.h"

// What a binding is bound to; the value of IDelegateBinding::GetKind.
enum class EDelegateBindingKind : uint32
{
    SharedPointerMethod = 0, // method of an object owned by shared references (weak reference)
    ReservedMethod = 1,      // no binding carries it; IsSameBinding still treats it as a method kind
    RawMethod = 2,           // method of an object held by a plain pointer
    ScriptFunction = 3,      // script function, by name, of an engine object (weak object pointer)
    ObjectMethod = 4,        // method of an engine object (weak object pointer)
    StaticFunction = 5,      // plain function
    Functor = 6,             // function object
};

// True for the kinds whose IsSameBinding compares a method and an object.
FORCEINLINE bool IsMethodBindingKind(EDelegateBindingKind Kind)
{
    return Kind == EDelegateBindingKind::SharedPointerMethod || Kind == EDelegateBindingKind::ReservedMethod
        || Kind == EDelegateBindingKind::RawMethod || Kind == EDelegateBindingKind::ObjectMethod;
}

// A new process-wide handle: 1, 2, 3 ... and never 0 (after the last value it starts
// again at 1). Safe to call from any thread. Handle 0 means "no binding".
uint64 NewDelegateHandle();

// The virtual operations keep this order; the typed layer appends Execute and, for
// signatures without a result, ExecuteIfSafe.
class IDelegateBinding
{
public:
    // Name of the bound script function; None for native bindings.
    virtual FName GetFunctionName() const = 0;
    // Address of the code that Execute runs (the function or the method), or null when
    // there is none to name (function objects).
    virtual const void* GetCodeAddress() const = 0;
    // The object a method is called on; null for functions and function objects.
    virtual const void* GetBoundObject() const = 0;
    virtual EDelegateBindingKind GetKind() const = 0;
    // True when the binding calls a method of Object; never for a null Object.
    virtual bool HasSameObject(const void* Object) const = 0;
    // True when a multicast list may drop the entry without asking anyone.
    virtual bool IsCompactable() const { return !IsSafeToExecute(); }
    // False once the bound object is gone.
    virtual bool IsSafeToExecute() const = 0;
    virtual uint64 GetHandle() const = 0;
    // Destroys the payload with the binding.
    virtual ~IDelegateBinding() = default;
    // A new heap binding equal to this one, with the same handle and a copy of the payload.
    virtual IDelegateBinding* CreateCopy() const = 0;
    // The same copy made in Memory (Size bytes) when it fits there, else null; the caller
    // destroys it in place.
    virtual IDelegateBinding* CreateCopyIn(void* Memory, SIZE_T Size) const { return nullptr; }
    // Same callable: method kinds compare the method and the object, functions the function.
    virtual bool IsSameBinding(const IDelegateBinding& Other) const = 0;
};

template <typename FuncType>
class TDelegateBinding;

template <typename FuncType>
class TDelegateBindingBase;

template <typename RetValType, typename... ParamTypes>
class TDelegateBindingBase<RetValType(ParamTypes...)> : public IDelegateBinding
{
public:
    // Calls the callable with the arguments followed by the payload.
    virtual RetValType Execute(ParamTypes... Params) const = 0;
};

// Signatures with a result offer Execute only.
template <typename RetValType, typename... ParamTypes>
class TDelegateBinding<RetValType(ParamTypes...)> : public TDelegateBindingBase<RetValType(ParamTypes...)>
{
public:
    TDelegateBinding* CreateCopy() const override = 0;
    TDelegateBinding* CreateCopyIn(void* Memory, SIZE_T Size) const override { return nullptr; }
};

template <typename... ParamTypes>
class TDelegateBinding<void(ParamTypes...)> : public TDelegateBindingBase<void(ParamTypes...)>
{
public:
    TDelegateBinding* CreateCopy() const override = 0;
    TDelegateBinding* CreateCopyIn(void* Memory, SIZE_T Size) const override { return nullptr; }

    // Executes and answers true when the binding is safe to execute; false otherwise.
    virtual bool ExecuteIfSafe(ParamTypes... Params) const
    {
        if (!this->IsSafeToExecute())
        {
            return false;
        }
        this->Execute(static_cast<ParamTypes&&>(Params)...);
        return true;
    }
};
