/*
 * Pairs a weak object pointer with a string reference to an asset. Assigning an object fills both;
 * assigning a reference clears the weak part. Get searches for the target only when the weak
 * pointer is empty, the reference is valid and the global tag differs from the one seen at the
 * last search; InvalidateTag bumps that tag.
 */
#include "UObject/AssetPtr.h"

#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

namespace
{
int32 GAssetPtrTag = 0;
} // namespace

FAssetPtr& FAssetPtr::operator=(const UObject* Object)
{
    if (Object == nullptr)
    {
        Reset();
        return *this;
    }
    WeakPtr = Object;
    TagAtLastTest = GAssetPtrTag;
    ObjectID = FStringAssetReference(Object);
    return *this;
}

FAssetPtr& FAssetPtr::operator=(const FStringAssetReference& Reference)
{
    WeakPtr.Reset();
    TagAtLastTest = 0;
    ObjectID = Reference;
    return *this;
}

void FAssetPtr::Reset()
{
    WeakPtr.Reset();
    TagAtLastTest = 0;
    ObjectID.Reset();
}

UObject* FAssetPtr::Get() const
{
    UObject* Object = WeakPtr.Get();
    if (Object == nullptr && ObjectID.IsValid() && TagAtLastTest != GAssetPtrTag)
    {
        Object = ObjectID.FindTarget();
        WeakPtr = Object;
        TagAtLastTest = GAssetPtrTag;
    }
    return Object;
}

int32 FAssetPtr::GetCurrentTag()
{
    return GAssetPtrTag;
}

void FAssetPtr::InvalidateTag()
{
    ++GAssetPtrTag;
}
