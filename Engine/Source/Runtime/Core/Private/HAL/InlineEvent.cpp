/*
 * Keeps the event as two flags; Wait neither checks nor blocks, and copies the manual-reset flag
 * into the triggered one.
 */
#include "HAL/InlineEvent.h"

bool FInlineEvent::Create(bool bIsManualReset)
{
    bManualReset = bIsManualReset;
    return true;
}

void FInlineEvent::Trigger()
{
    bTriggered = true;
}

void FInlineEvent::Reset()
{
    bTriggered = false;
}

bool FInlineEvent::Wait(uint32 WaitTime, bool bIgnoreThreadIdleStats)
{
    bTriggered = bManualReset;
    return true;
}
