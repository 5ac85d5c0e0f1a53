// The game module QVX: its shared names and types, and the caller by which native code
// raises the game's events and remote procedures.
//
// The module registers itself as a game module at static initialisation; its classes and
// structs are compiled in under "/Script/QVX" and built by the object system at start-up.
// Conventions of the module's reflected types:
// - every reflected struct starts zeroed: each field without a constructor of its own has a
//   zero default initialiser;
// - a validated server procedure is declared with VT_VALIDATED_FUNCTION: its members
//   <name>_Validate and <name>_Implementation take the same parameters, and a call the
//   validation refuses runs no body and reports "<name>_Validate" to the networking layer.
#pragma once

#include "Core.h"
#include "CoreUObject.h"
#include "Engine.h"

#include "QVXNames.h"
#include "ReflectedEvents.h"
#include "AABBData.h"
