// FSingleDelegate<R(Args...)>: a typed callback that owns at most one binding.
#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Delegates/DelegateBinding.h"
#include "Delegates/DelegateBindingImpl.h"

#include <type_traits>
#include <utility>

template <typename FuncType>
class FSingleDelegate;

template <typename RetValType, typename... ParamTypes>
class FSingleDelegate<RetValType(ParamTypes...)>
{
public:
    typedef RetValType FuncType(ParamTypes...);
    typedef TDelegateBinding<FuncType> BindingType;

    FSingleDelegate() = default;

    FSingleDelegate(const FSingleDelegate& Other)
        : Binding(Other.Binding ? Other.Binding->CreateCopy() : nullptr)
    {
    }

    FSingleDelegate(FSingleDelegate&& Other)
        : Binding(Other.Binding)
    {
        Other.Binding = nullptr;
    }

    ~FSingleDelegate()
    {
        delete Binding;
    }

    // Destroys the own binding, then takes a copy of Other's (none when Other is unbound).
    FSingleDelegate& operator=(const FSingleDelegate& Other)
    {
        if (&Other != this)
        {
            delete Binding;
            Binding = Other.Binding ? Other.Binding->CreateCopy() : nullptr;
        }
        return *this;
    }

    FSingleDelegate& operator=(FSingleDelegate&& Other)
    {
        if (&Other != this)
        {
            delete Binding;
            Binding = Other.Binding;
            Other.Binding = nullptr;
        }
        return *this;
    }

    // A delegate calling Function(Args..., Payload...).
    template <typename... FunctionParamTypes, typename... PayloadArgTypes>
    static FSingleDelegate CreateStatic(RetValType (*Function)(FunctionParamTypes...), PayloadArgTypes&&... Payload)
    {
        typedef TStaticFunctionBinding<FuncType, RetValType (*)(FunctionParamTypes...), std::decay_t<PayloadArgTypes>...> FBinding;
        return FSingleDelegate(new FBinding(Function, std::forward<PayloadArgTypes>(Payload)...));
    }

    // A delegate calling (Object->*Method)(Args..., Payload...); the caller keeps Object alive.
    template <typename UserClass, typename MethodType, typename... PayloadArgTypes>
    static FSingleDelegate CreateRaw(UserClass* Object, MethodType Method, PayloadArgTypes&&... Payload)
    {
        typedef TRawMethodBinding<FuncType, UserClass, MethodType, std::decay_t<PayloadArgTypes>...> FBinding;
        return FSingleDelegate(new FBinding(Object, Method, std::forward<PayloadArgTypes>(Payload)...));
    }

    // A delegate calling a copy of Functor with (Args..., Payload...).
    template <typename FunctorType, typename... PayloadArgTypes>
    static FSingleDelegate CreateLambda(FunctorType&& Functor, PayloadArgTypes&&... Payload)
    {
        typedef TFunctorBinding<FuncType, std::decay_t<FunctorType>, std::decay_t<PayloadArgTypes>...> FBinding;
        return FSingleDelegate(new FBinding(std::forward<FunctorType>(Functor), std::forward<PayloadArgTypes>(Payload)...));
    }

    // A binding exists and is safe to execute.
    bool IsBound() const
    {
        return Binding != nullptr && Binding->IsSafeToExecute();
    }

    // Calls the binding; the delegate must hold one.
    RetValType Execute(ParamTypes... Params) const
    {
        VT_CHECKF(Binding != nullptr, TEXT("Execute called on a delegate without a binding"));
        return Binding->Execute(std::forward<ParamTypes>(Params)...);
    }

    // When bound, executes and answers true; else false.
    bool ExecuteIfBound(ParamTypes... Params) const
        requires std::is_void_v<RetValType>
    {
        if (!IsBound())
        {
            return false;
        }
        Binding->Execute(std::forward<ParamTypes>(Params)...);
        return true;
    }

    // The binding's handle; 0 without a binding.
    uint64 GetHandle() const
    {
        return Binding ? Binding->GetHandle() : 0;
    }

    // The binding, or null; it stays owned by this delegate.
    const BindingType* GetBinding() const
    {
        return Binding;
    }

private:
    explicit FSingleDelegate(BindingType* InBinding)
        : Binding(InBinding)
    {
    }

    BindingType* Binding = nullptr;
};
