/*
 * Decides whether a connection's client has loaded the level holding an object. It walks the
 * object's outer chain up to its first ULevel and checks that level's package against the
 * connection's world package and VisibleLevelNames.
 */
#include "Engine/Level.h"
#include "UObject/Class.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "UObject/Package.h"

bool UNetConnection::HasClientLoadedLevelOf(const UObject* Object) const
{
    const ULevel* Level = nullptr;
    for (const UObject* Current = Object; Current != nullptr; Current = Current->GetOuter())
    {
        if (const ULevel* Found = Cast<ULevel>(Current))
        {
            Level = Found;
            break;
        }
    }
    // An object with no level anywhere in its outer chain counts as loaded.
    if (Level == nullptr)
    {
        return true;
    }
    // The persistent level counts as loaded only when the driver's world package matches the
    // connection's WorldPackageName.
    if (Level->IsWorldsPersistentLevel() && Driver != nullptr && Driver->World != nullptr
        && Driver->World->GetOutermost()->GetFName() == WorldPackageName)
    {
        return true;
    }
    return VisibleLevelNames.Contains(Level->GetOutermost()->GetFName());
}
