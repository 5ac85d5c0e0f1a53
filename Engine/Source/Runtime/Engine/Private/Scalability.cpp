/*
 * Scalability settings loading; the body ignores IniName and does nothing.
 */
#include "Scalability.h"

namespace Scalability
{
    void LoadState(const FString& IniName)
    {
    }
}
