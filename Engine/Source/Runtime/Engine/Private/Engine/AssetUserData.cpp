/*
 * Keeps a list of asset user data objects keyed by class. Attach appends a new object after first
 * removing the entry that FindOfClass matches for the new object's class. FindOfClass returns the
 * first entry that is an instance of the given class or a subclass of it. DropOfClass removes only
 * the first such entry.
 */
#include "Engine/AssetUserData.h"

#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UAssetUserData, UObject)

namespace AssetUserDataList
{
    void Attach(TArray<UAssetUserData*>& List, UAssetUserData* InUserData)
    {
        // A null object leaves the list unchanged.
        if (InUserData == nullptr)
        {
            return;
        }
        if (UAssetUserData* Existing = FindOfClass(List, InUserData->GetClass()))
        {
            List.RemoveAt(List.Find(Existing));
        }
        List.Add(InUserData);
    }

    UAssetUserData* FindOfClass(const TArray<UAssetUserData*>& List, UClass* InUserDataClass)
    {
        // A class outside the UAssetUserData hierarchy can match nothing, so the search is
        // skipped.
        if (InUserDataClass == nullptr || !InUserDataClass->IsChildOf(UAssetUserData::StaticClass()))
        {
            return nullptr;
        }
        for (UAssetUserData* Data : List)
        {
            if (Data != nullptr && Data->IsA(InUserDataClass))
            {
                return Data;
            }
        }
        return nullptr;
    }

    void DropOfClass(TArray<UAssetUserData*>& List, UClass* InUserDataClass)
    {
        for (int32 Index = 0; Index < List.Num(); ++Index)
        {
            UAssetUserData* Data = List[Index];
            if (Data != nullptr && Data->IsA(InUserDataClass))
            {
                // Only the first match is removed; a list holding several matches keeps the rest.
                List.RemoveAt(Index);
                return;
            }
        }
    }
}
