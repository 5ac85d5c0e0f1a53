// Walking the properties of a structure, finding a property by name, and locating the byte
// and bit of a native bool member for reflection.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

class UField;
class UProperty;
class UStruct;

// The state of a walk over the properties of a structure. Start with CurrentStruct = the
// structure, CurrentField = its first child field and call Advance; to move on, set
// CurrentField to that field's Next and call Advance again.
struct FPropertyIterator
{
    UStruct* CurrentStruct = nullptr;
    UField* CurrentField = nullptr;
    int32 InterfaceIndex = -1;
    bool bIncludeSuper = true;
    bool bIncludeDeprecated = true;
    bool bIncludeInterfaces = false;

    FPropertyIterator() = default;
    FPropertyIterator(UStruct* InStruct, bool bInIncludeSuper, bool bInIncludeDeprecated, bool bInIncludeInterfaces);

    // Moves to the first property at or after CurrentField (null at the end).
    void Advance();
};

// The property named Name in Scope, its parents, or a structure that encloses Scope (a
// function's class); fatal when there is none. None or a null scope give null.
UProperty* FindFieldOrFatal(UStruct* Scope, FName Name);

// Built on the stack by reflection for one native bool member: Set writes the member of an
// owner instance at Owner; ByteOffset and Mask are filled by FindBoolBitfieldByteAndMask.
struct FBoolMemberLocator
{
    virtual ~FBoolMemberLocator() {}
    virtual void Set(void* Owner, bool bValue) const = 0;
    int32 ByteOffset = 0;
    int32 Mask = 0;
};

// Finds the byte and the bit mask that the locator's member occupies in an owner of
// OwnerSize bytes (both 0 when setting it changes no byte).
void FindBoolBitfieldByteAndMask(FBoolMemberLocator& Locator, uint32 OwnerSize);
