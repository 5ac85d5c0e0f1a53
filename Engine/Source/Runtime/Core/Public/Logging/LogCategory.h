// Log categories: a named verbosity that says which lines of the category are wanted.
//
// Every category registers with the suppression registry while it is constructed
// (unless its compile-time verbosity is NoLogging), so console commands and boot
// settings reach it by name. The current level is read by the log macros on any thread
// and written on the game thread, hence the atomic byte; a relaxed load costs what a
// plain load costs.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

#include <atomic>

class FLogCategory
{
public:
    // Categories that declare no compile-time verbosity of their own keep every level.
    static constexpr ELogVerbosity::Type CompiledVerbosity = ELogVerbosity::VeryVerbose;

    // DefaultVerbosity may carry BreakOnLog (bit 0x80). The level starts at the default,
    // capped at the compile-time verbosity.
    FLogCategory(const TCHAR* CategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity);
    ~FLogCategory();

    FLogCategory(const FLogCategory&) = delete;
    FLogCategory& operator=(const FLogCategory&) = delete;

    // True when lines of this verbosity are not wanted now; only the level bits count.
    FORCEINLINE bool IsSuppressed(ELogVerbosity::Type LineVerbosity) const
    {
        return (LineVerbosity & ELogVerbosity::VerbosityMask) > Verbosity.load(std::memory_order_relaxed);
    }

    FORCEINLINE const FName& GetCategoryName() const { return CategoryFName; }
    FORCEINLINE ELogVerbosity::Type GetVerbosity() const { return ELogVerbosity::Type(Verbosity.load(std::memory_order_relaxed)); }
    FORCEINLINE bool GetDebugBreak() const { return bDebugBreak != 0; }
    // The level the category returns to on "Log reset", with BreakOnLog when it breaks.
    FORCEINLINE ELogVerbosity::Type GetDefaultVerbosity() const { return ELogVerbosity::Type(DefaultVerbosity); }
    FORCEINLINE ELogVerbosity::Type GetCompileTimeVerbosity() const { return ELogVerbosity::Type(CompileTimeVerbosity); }

    // Sets the level (low four bits of NewVerbosity), capped at the compile-time verbosity.
    void SetVerbosity(ELogVerbosity::Type NewVerbosity);

private:
    friend class FLogSuppressionRegistry;

    // Level and break flag from a stored value: level in bits 0-3, break flag in bit 7.
    void ApplyStoredVerbosity(uint8 Stored);

    std::atomic<uint8> Verbosity;
    uint8 bDebugBreak;
    // The boot-time level; bit 7 is the break flag.
    uint8 DefaultVerbosity;
    const uint8 CompileTimeVerbosity;
    const FName CategoryFName;
};

// A category whose compile-time verbosity is known to the compiler, so that the log
// macros drop the code of lines above it. The declaration macros derive from it.
template <ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity>
class TLogCategory : public FLogCategory
{
public:
    static constexpr ELogVerbosity::Type CompiledVerbosity = InCompileTimeVerbosity;

    explicit TLogCategory(const TCHAR* CategoryName)
        : FLogCategory(CategoryName, InDefaultVerbosity, InCompileTimeVerbosity)
    {
    }
};
