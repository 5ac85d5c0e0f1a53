// Constructor-time object finders: what a class's constructor uses to find the data-defined
// classes and assets it refers to. A caller keeps the result in a function-level static, so
// each path is looked up once per process and serves every later construction:
//
//   static UClass* const ControllerClass = FindClassAtConstruction(
//       TEXT("/Game/Props/Blueprints/Ship_Controller"), APlayerController::StaticClass());
//
// A failed lookup answers null and is reported as "CDO Constructor (%s): Failed to find %s\n";
// nothing else happens.
#pragma once

#include "CoreTypes.h"

class UClass;
class UObject;

// Stops the program when no object constructor runs on this thread: "FObjectFinders can't
// be used outside of constructors to find %s".
void CheckInsideObjectConstructor(const TCHAR* InObjectToFind);

// Reports that InObjectToFind was not found, naming the class whose object is under
// construction ("Unknown" when none), as an error of the default-properties feedback device.
void ReportObjectFinderFailure(const TCHAR* InObjectToFind);

// The object at Path (a ClassName'Path' wrapper is stripped; a path without a dot names the
// object after its last segment), loaded as an object of Class; null, reported, when absent.
UObject* FindAssetAtConstruction(const TCHAR* Path, UClass* Class = nullptr);

// The class at Path (wrapper stripped; a path without a dot names the class after its last
// segment with the suffix _C), which must derive from BaseClass; null, reported, when it is
// absent or of another base.
UClass* FindClassAtConstruction(const TCHAR* Path, UClass* BaseClass);
