// What the object-system module sets up during static initialisation: the console variable
// read by garbage collection and the constant names it keeps.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

// The value of the console variable "AllowParallelGC" (1 unless configured otherwise).
int32 GetAllowParallelGCValue();

// "LoadErrors": the message log that collects load errors.
extern FName GLoadErrorsLogName;
// "World".
extern FName GWorldName;
