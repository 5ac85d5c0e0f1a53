// The native caller of the game's blueprint events and remote procedures: finds the
// function by its pre-made name and processes it as an event on the object, which hands a
// remote procedure to the actor's remote-call routing. A class that lacks the function is a
// fatal error "Failed to find function %s in %s".
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

class UObject;

// Parms is the parameter block, laid out in declaration order (null for an event without
// parameters); out parameters come back in it.
void RaiseReflectedEvent(UObject* Object, FName FunctionName, void* Parms = nullptr);
