/*
 * Sets a category's level and break flag from a stored byte, keeping the level at or below the
 * compile-time limit, then registers the category with the suppression registry unless that limit
 * is NoLogging; registration may replace this state with a namesake's or with boot settings.
 */
#include "Logging/LogCategory.h"

#include "Logging/LogSuppressionRegistry.h"

FLogCategory::FLogCategory(const TCHAR* CategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity)
    : Verbosity(0)
    , bDebugBreak(0)
    , DefaultVerbosity(uint8(InDefaultVerbosity))
    , CompileTimeVerbosity(uint8(InCompileTimeVerbosity))
    , CategoryFName(CategoryName, ENameFindMode::Add)
{
    ApplyStoredVerbosity(DefaultVerbosity);
    if (CompileTimeVerbosity != ELogVerbosity::NoLogging)
    {
        FLogSuppressionRegistry::Get().AssociateCategory(this);
    }
}

FLogCategory::~FLogCategory()
{
    FLogSuppressionRegistry::Get().DisassociateCategory(this);
}

void FLogCategory::SetVerbosity(ELogVerbosity::Type NewVerbosity)
{
    const uint8 Level = uint8(NewVerbosity & ELogVerbosity::VerbosityMask);
    // Level bits only; a request for VeryVerbose on a category compiled at Log stores Log.
    Verbosity.store(Level < CompileTimeVerbosity ? Level : CompileTimeVerbosity, std::memory_order_relaxed);
}

void FLogCategory::ApplyStoredVerbosity(uint8 Stored)
{
    SetVerbosity(ELogVerbosity::Type(Stored));
    bDebugBreak = uint8(Stored >> 7);
}
