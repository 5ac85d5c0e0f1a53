// The game module QVX: its package, its shared names and types, and the helper by which
// native code raises the game's events and remote procedures.
//
// The module registers itself as a game module at static initialisation; its classes and
// structs are compiled in under "/Script/QVX" and built by the object system at start-up.
// Every reflected struct of the game starts zeroed: its default constructor writes zero to
// each field that has no constructor of its own.
#pragma once

#include "Core.h"
#include "CoreUObject.h"
#include "Engine.h"

#include "QVXNames.h"
#include "ReflectedEvents.h"
#include "AABBData.h"

// The module's name in the module manager.
#define QVX_MODULE_NAME TEXT("QVX")
// The reflection package of the game's native classes and structs.
#define QVX_SCRIPT_PACKAGE TEXT("/Script/QVX")
