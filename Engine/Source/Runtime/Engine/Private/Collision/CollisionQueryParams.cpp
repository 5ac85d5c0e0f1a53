/*
 * Stores one collision response per channel in a fixed array, and adds a near-zero size test for
 * collision shapes. A shared default container sits in a function-local static that is built on
 * first use with every channel set to ECR_Block. Default-constructed containers copy it, and
 * SetDefaultResponseContainer overwrites it, which affects only containers default-constructed
 * afterwards. The setters report whether any stored value changed, so callers can skip follow-up
 * work after a write that changed nothing.
 */
#include "CollisionQueryParams.h"

namespace
{
    FCollisionResponseContainer& MutableDefaultContainer()
    {
        // Built through the single-response constructor rather than the default one, so creating
        // the default never calls back into GetDefaultResponseContainer.
        static FCollisionResponseContainer Default(ECR_Block);
        return Default;
    }
}

FCollisionResponseContainer::FCollisionResponseContainer()
{
    *this = GetDefaultResponseContainer();
}

FCollisionResponseContainer::FCollisionResponseContainer(ECollisionResponse DefaultResponse)
{
    for (ECollisionResponse& Response : EnumArray)
    {
        Response = DefaultResponse;
    }
}

bool FCollisionResponseContainer::SetResponse(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
    // Answers false both for a channel index at or past NumChannels and for a write equal to the
    // stored value; true means the stored response changed.
    if (int32(Channel) >= NumChannels || EnumArray[Channel] == NewResponse)
    {
        return false;
    }
    EnumArray[Channel] = NewResponse;
    return true;
}

bool FCollisionResponseContainer::SetAllChannels(ECollisionResponse NewResponse)
{
    bool bChanged = false;
    for (ECollisionResponse& Response : EnumArray)
    {
        // Accumulates over every channel, so the result is true if at least one channel held a
        // different response before being overwritten.
        bChanged |= Response != NewResponse;
        Response = NewResponse;
    }
    return bChanged;
}

FCollisionResponseContainer FCollisionResponseContainer::CreateMinContainer(const FCollisionResponseContainer& A,
                                                                            const FCollisionResponseContainer& B)
{
    FCollisionResponseContainer Result(ECR_Ignore);
    for (int32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        // Keeps, per channel, whichever of the two enum values compares lower; every channel in
        // range overwrites the ECR_Ignore fill of Result.
        Result.EnumArray[Channel] = A.EnumArray[Channel] < B.EnumArray[Channel] ? A.EnumArray[Channel] : B.EnumArray[Channel];
    }
    return Result;
}

bool FCollisionResponseContainer::operator==(const FCollisionResponseContainer& Other) const
{
    for (int32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        if (EnumArray[Channel] != Other.EnumArray[Channel])
        {
            return false;
        }
    }
    return true;
}

const FCollisionResponseContainer& FCollisionResponseContainer::GetDefaultResponseContainer()
{
    return MutableDefaultContainer();
}

void FCollisionResponseContainer::SetDefaultResponseContainer(const FCollisionResponseContainer& NewDefault)
{
    MutableDefaultContainer() = NewDefault;
}

bool FCollisionShape::IsNearlyZero() const
{
    constexpr float MinExtent = 1.e-4f;
    switch (ShapeType)
    {
    case ECollisionShape::Box:
        return Extent.X <= MinExtent && Extent.Y <= MinExtent && Extent.Z <= MinExtent;
    case ECollisionShape::Sphere:
    case ECollisionShape::Capsule:
        return Extent.X <= MinExtent;
    case ECollisionShape::Line:
    default:
        return true;
    }
}
