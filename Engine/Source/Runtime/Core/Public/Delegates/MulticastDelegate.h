// FMulticastDelegate<void(Args...)>: a typed list of bindings that are all called by
// Broadcast, the most recently added first. The list rules live in FMulticastDelegateBase.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Delegates/DelegateBinding.h"
#include "Delegates/DelegateBindingImpl.h"
#include "Delegates/MulticastDelegateBase.h"

#include <type_traits>
#include <utility>

template <typename FuncType>
class FMulticastDelegate;

template <typename... ParamTypes>
class FMulticastDelegate<void(ParamTypes...)> : public FMulticastDelegateBase
{
public:
    typedef void FuncType(ParamTypes...);
    typedef FSingleDelegate<FuncType> FDelegate;
    typedef TDelegateBinding<FuncType> BindingType;

    FMulticastDelegate() = default;

    // Appends a copy of Delegate's binding and returns the copy's handle (the same as
    // Delegate's); an unbound delegate adds nothing and gives 0.
    uint64 Add(const FDelegate& Delegate)
    {
        if (!Delegate.IsBound())
        {
            return 0;
        }
        return AddBinding(Delegate.GetBinding()->CreateCopy());
    }

    template <typename... FunctionParamTypes, typename... PayloadArgTypes>
    uint64 AddStatic(void (*Function)(FunctionParamTypes...), PayloadArgTypes&&... Payload)
    {
        typedef TStaticFunctionBinding<FuncType, void (*)(FunctionParamTypes...), std::decay_t<PayloadArgTypes>...> FBinding;
        return AddBinding(new FBinding(Function, std::forward<PayloadArgTypes>(Payload)...));
    }

    template <typename UserClass, typename MethodType, typename... PayloadArgTypes>
    uint64 AddRaw(UserClass* Object, MethodType Method, PayloadArgTypes&&... Payload)
    {
        typedef TRawMethodBinding<FuncType, UserClass, MethodType, std::decay_t<PayloadArgTypes>...> FBinding;
        return AddBinding(new FBinding(Object, Method, std::forward<PayloadArgTypes>(Payload)...));
    }

    template <typename FunctorType, typename... PayloadArgTypes>
    uint64 AddLambda(FunctorType&& Functor, PayloadArgTypes&&... Payload)
    {
        typedef TFunctorBinding<FuncType, std::decay_t<FunctorType>, std::decay_t<PayloadArgTypes>...> FBinding;
        return AddBinding(new FBinding(std::forward<FunctorType>(Functor), std::forward<PayloadArgTypes>(Payload)...));
    }

    // Calls every safe binding from the last entry to the first. Entries added by a
    // callback are not called by this broadcast.
    void Broadcast(ParamTypes... Params)
    {
        bool bNeedsCompaction = false;
        BeginBroadcast();
        for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
        {
            // Read by index every time: a callback may add entries and move the storage.
            BindingType* Binding = static_cast<BindingType*>(InvocationList[Index]);
            if (Binding == nullptr || !Binding->ExecuteIfSafe(Params...))
            {
                bNeedsCompaction = true;
            }
        }
        EndBroadcast(bNeedsCompaction);
    }
};
