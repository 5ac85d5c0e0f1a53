// Checks of states the program cannot continue from; a failed check is a fatal error.
#pragma once

#include "Misc/FatalError.h"

#define VT_CHECK(Expr) \
    do { if (VT_UNLIKELY(!(Expr))) { LowLevelFatalError(__FILE__, __LINE__, TEXT("Assertion failed: %s"), TEXT(#Expr)); } } while (0)

#define VT_CHECKF(Expr, Format, ...) \
    do { if (VT_UNLIKELY(!(Expr))) { LowLevelFatalError(__FILE__, __LINE__, Format, ##__VA_ARGS__); } } while (0)

#define VT_CHECK_NO_ENTRY() LowLevelFatalError(__FILE__, __LINE__, TEXT("Unreachable code was reached"))
