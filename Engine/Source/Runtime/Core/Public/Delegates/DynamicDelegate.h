// Script-side delegates: an engine object, held weakly, and the name of one of its
// functions. Core cannot resolve either; the object system installs a resolver at
// start-up, and until it does no dynamic delegate is bound and no object is valid.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"

class UObject;
class UFunction;

// The object system's answers to the two questions a dynamic delegate asks.
class IDelegateObjectResolver
{
public:
    virtual ~IDelegateObjectResolver() = default;
    // The object of a weak object pointer (its object index and serial number), or null
    // when the pointer no longer resolves; pending-kill objects give null unless
    // bEvenIfPendingKill.
    virtual UObject* ResolveWeakObject(int32 ObjectIndex, int32 ObjectSerialNumber, bool bEvenIfPendingKill) const = 0;
    // The function of that name found through the object's class, or null.
    virtual UFunction* FindFunction(UObject* Object, FName FunctionName) const = 0;
};

class FDynamicDelegate
{
public:
    FDynamicDelegate() = default;
    FDynamicDelegate(int32 InObjectIndex, int32 InObjectSerialNumber, FName InFunctionName)
        : ObjectIndex(InObjectIndex)
        , ObjectSerialNumber(InObjectSerialNumber)
        , FunctionName(InFunctionName)
    {
    }

    // The function name is not None, the object still resolves (not pending kill) and its
    // class has a function of that name.
    bool IsBound() const;

    // The object still resolves and is not pending kill.
    bool IsObjectValid() const;

    int32 GetObjectIndex() const { return ObjectIndex; }
    int32 GetObjectSerialNumber() const { return ObjectSerialNumber; }
    FName GetFunctionName() const { return FunctionName; }

    // Installs the object system's resolver (null removes it). Set once during start-up,
    // before any other thread asks.
    static void SetObjectResolver(IDelegateObjectResolver* Resolver);
    static IDelegateObjectResolver* GetObjectResolver();

private:
    // The two words of a weak object pointer.
    int32 ObjectIndex = 0;
    int32 ObjectSerialNumber = 0;
    FName FunctionName;
};

class FDynamicMulticastDelegate
{
public:
    // Removes every entry whose function name is None or whose object is no longer valid,
    // moving the last entry into its place; storage shrinks by the slack policy. Answers true.
    bool CompactInvocationList();

    // Read and written directly by the object system's delegate properties.
    TArray<FDynamicDelegate> InvocationList;
};
