#include "FuzzNetClasses.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

VT_IMPLEMENT_CLASS(UFuzzNetDriver, UObject)
VT_IMPLEMENT_CLASS(UFuzzNetConnection, UObject)

UFuzzNetDriver* NewFuzzNetDriver()
{
    UFuzzNetDriver* Driver = NewObject<UFuzzNetDriver>(GetTransientPackageObject());
    Driver->AddToRoot();
    Driver->KeepAliveTime = 0.2f;
    return Driver;
}
