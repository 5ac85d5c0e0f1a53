/*
 * Serializes a replicated unique net id as a size followed by the id's string, and rebuilds the id
 * on load through the GCreateUniquePlayerId hook. Network serialization reuses the same path.
 */
#include "GameFramework/OnlineReplStructs.h"

#include "Serialization/Archive.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

// Stays null until it is set elsewhere; while it is null, loaded ids are left as they were.
FCreateUniquePlayerIdFunction GCreateUniquePlayerId = nullptr;

// The shared id is not a reflected member: copies (parameter blocks, a procedure's temporaries)
// must go through the native assignment, or the copy would hold no id.
template <>
struct TStructOpsTypeTraits<FUniqueNetIdRepl> : TStructOpsTypeTraitsBase<FUniqueNetIdRepl>
{
    static constexpr bool bCopy = true;
};

VT_IMPLEMENT_STRUCT(FUniqueNetIdRepl, "/Script/Engine", 0)

bool FUniqueNetIdRepl::Serialize(FArchive& Ar)
{
    if (Ar.IsSaving())
    {
        // An invalid id writes size 0 and nothing else.
        int32 Size = IsValid() ? UniqueNetId->GetSize() : 0;
        Ar << Size;
        if (Size > 0)
        {
            FString Contents = UniqueNetId->ToString();
            Ar << Contents;
        }
    }
    else if (Ar.IsLoading())
    {
        int32 Size = 0;
        Ar << Size;
        if (Size > 0 && !Ar.HasError())
        {
            FString Contents;
            Ar << Contents;
            // Without the hook, or after a read error, the string is read but no id is built.
            if (!Ar.HasError() && GCreateUniquePlayerId != nullptr)
            {
                UniqueNetId = GCreateUniquePlayerId(Contents);
            }
        }
    }
    return true;
}

bool FUniqueNetIdRepl::NetSerialize(FArchive& Ar, UPackageMap*, bool& bOutSuccess)
{
    Serialize(Ar);
    // Success is reported whatever was read.
    bOutSuccess = true;
    return true;
}

bool FUniqueNetIdRepl::ExportTextItem(FString& ValueStr, const FUniqueNetIdRepl&, UObject*, int32, UObject*) const
{
    ValueStr += ToString();
    return true;
}
