// Helpers shared by the layout and the replication state.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogMacros.h"

class FScriptArray;
struct FRepCmd;

VT_DECLARE_LOG_CATEGORY_EXTERN(LogRep, Log, VeryVerbose)

// False (with a log line) when Count elements of the command's array exceed the limits.
bool RepArrayWithinLimits(const FRepCmd& Cmd, int32 Count);
// Resizes an array of the command's property: new elements constructed, surplus destroyed.
void ResizeRepArray(const FRepCmd& Cmd, FScriptArray* Array, int32 Count);
