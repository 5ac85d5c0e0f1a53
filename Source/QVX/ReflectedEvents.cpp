/*
 * Finds the named function on the object's class, then processes it with the parameter block.
 */
#include "ReflectedEvents.h"

#include "UObject/Object.h"

void RaiseReflectedEvent(UObject* Object, FName FunctionName, void* Parms)
{
    Object->ProcessEvent(Object->FindFunctionChecked(FunctionName), Parms);
}
