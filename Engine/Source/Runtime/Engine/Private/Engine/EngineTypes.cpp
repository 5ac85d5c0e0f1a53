#include "Engine/EngineTypes.h"

#include <cstring>

FHitResult::FHitResult()
{
    // Zero bytes everywhere, including the weak pointers' index words: serial number 0 never
    // resolves, so the record refers to nothing.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    Time = 1.0f;
}
