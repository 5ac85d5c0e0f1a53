// Text front ends that assign property values from text written by people or configuration:
// one member assignment of a structure's member list (with subscripts and array and delegate
// operations), the Name=Value parameter string of an object, and calling an object's function
// by name with its parameters given as text. Problems go to an output device as warnings and
// never end the program.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class FOutputDevice;
class UObject;
class UProperty;
class UStruct;

// One element already assigned in the text being imported; a second assignment to the same
// (property, index) pair is rejected.
struct FDefinedProperty
{
    UProperty* Property;
    int32 Index;
    bool operator==(const FDefinedProperty& Other) const { return Property == Other.Property && Index == Other.Index; }
};

// One member assignment "Name=Value", "Name[i]=Value" or "Name.Operation(Value)" into the
// structure value DestData. DefinedProperties holds the pairs already assigned in this text.
// Returns the position reached, so that the caller can go on with the next member.
const TCHAR* ImportMemberAssignment(const TCHAR* Str, uint8* DestData, UStruct* Struct, UObject* SubobjectOuter,
                                    uint32 PortFlags, FOutputDevice* Warn, TArray<FDefinedProperty>& DefinedProperties);

// The subscript after a member name ("[i]" or "(i)", either closing bracket), or -1 when there
// is none. Str moves past what was read.
int32 ReadSubscript(UStruct* Struct, const TCHAR*& Str, FOutputDevice* Warn);

// Imports every property of Object's class (those UObject itself declares excepted) that Parms
// gives as "Name=Value". A null Parms does nothing.
void ImportPropertiesFromParameters(UObject* Object, const TCHAR* Parms);

// Finds the function named by the first token of Str (exec functions only unless
// bForceCallWithNonExec), reads its parameters from the rest of Str and calls it. A first
// object parameter of Executor's class takes Executor. Returns false when the function is not
// found or not callable, or when a parameter could not be read (the call is then skipped).
bool CallFunctionByNameWithArguments(UObject* Object, const TCHAR* Str, FOutputDevice& Ar, UObject* Executor = nullptr,
                                     bool bForceCallWithNonExec = false);
