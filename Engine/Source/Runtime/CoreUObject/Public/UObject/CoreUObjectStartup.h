// What the object-system module sets up during static initialisation: the console variable
// read by garbage collection, the constant names it keeps and the package file extensions.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

// The value of the console variable "AllowParallelGC" (1 unless configured otherwise).
int32 GetAllowParallelGCValue();

// "LoadErrors": the message log that collects load errors.
extern FName GLoadErrorsLogName;
// "World".
extern FName GWorldName;

// The package file extensions, in the order package files are looked for: ".vasset" (asset
// packages), then ".vmap" (map packages).
extern const FString GAssetPackageExtension;
extern const FString GMapPackageExtension;
