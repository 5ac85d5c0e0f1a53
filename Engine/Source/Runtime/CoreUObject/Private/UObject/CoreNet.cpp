#include "UObject/CoreNet.h"

#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_INTRINSIC_CLASS(UPackageMap, UObject, )

bool UPackageMap::WriteObject(FArchive&, UObject*, FNetworkGUID, FString ObjectName)
{
    ObjectName.Empty();
    return false;
}

bool UPackageMap::SerializeObject(FArchive&, UClass*, UObject*&, FNetworkGUID*)
{
    return false;
}
