#include "HAL/PlatformThread.h"

FPlatformThread::~FPlatformThread()
{
    DestroyedDelegate.Broadcast();
}
