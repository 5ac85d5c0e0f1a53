// The core reflected structures of the object system's package: their layouts, stored
// flags and native operations.
#include "UObject/CoreStructs.h"

#include "Math/MathUtility.h"
#include "Math/Sphere.h"
#include "Serialization/Archive.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/SavedPropertyTag.h"
#include "UObject/ScriptStruct.h"

#include <cstddef>

// ---------------------------------------------------------------------------------------
// Value operations of the types declared here

bool FPlane::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess)
{
    (void)Map;
    // Each of X, Y, Z and W crosses the wire as an int16 rounded to the nearest integer, so
    // fractions are lost: a saved W of 2.6 loads back as 3.0. The package map is not used.
    float* Components[4] = {&X, &Y, &Z, &W};
    for (float* Component : Components)
    {
        // When loading, Packed starts at 0 and is filled by the archive before it is copied into
        // the component.
        int16 Packed = Ar.IsSaving() ? int16(FMath::RoundToInt(*Component)) : int16(0);
        Ar << Packed;
        if (Ar.IsLoading())
        {
            *Component = float(Packed);
        }
    }
    // bOutSuccess and the return value are true whatever state the archive is in.
    bOutSuccess = true;
    return true;
}

bool FNetworkGUID::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess)
{
    (void)Map;
    // The single Value is read or written unchanged, with no package map lookup.
    Ar << Value;
    bOutSuccess = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Capabilities of the compiled-in types

#define VT_CORE_STRUCT_TRAITS(TStruct, ...)                                                 \
    template <>                                                                             \
    struct TStructOpsTypeTraits<TStruct> : FStructOpsNoCapabilities                         \
    {                                                                                       \
        __VA_ARGS__                                                                         \
    };

// Each capability a type lists becomes a constexpr true member of its trait specialization;
// capabilities it does not list come from FStructOpsNoCapabilities.
#define VT_CAP(Name) static constexpr bool Name = true;

// FQuat leaves out bZeroConstructor and supplies ConstructValue, so a new quaternion is the
// identity (0, 0, 0, 1) rather than all zeros. FDateTime and FTimespan supply their own
// SerializeValue, and FOrientedBox lists no capabilities at all.
VT_CORE_STRUCT_TRAITS(FVector, VT_CAP(bNetSerializer) VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FVector2D, VT_CAP(bNetSerializer) VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FVector4, VT_CAP(bZeroConstructor))
VT_CORE_STRUCT_TRAITS(FPlane, VT_CAP(bNetSerializer) VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FQuat, VT_CAP(bNetSerializer) VT_CAP(bPlainOldData)
                      static void ConstructValue(void* Memory) { ::new (Memory) FQuat(0.f, 0.f, 0.f, 1.f); })
VT_CORE_STRUCT_TRAITS(FRotator, VT_CAP(bNetSerializer) VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FMatrix, VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FTransform, VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FBox, VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FBoxSphereBounds, VT_CAP(bZeroConstructor))
VT_CORE_STRUCT_TRAITS(FOrientedBox, )
VT_CORE_STRUCT_TRAITS(FTwoVectors, VT_CAP(bZeroConstructor))
VT_CORE_STRUCT_TRAITS(FIntPoint, VT_CAP(bZeroConstructor))
VT_CORE_STRUCT_TRAITS(FColor, VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FLinearColor, VT_CAP(bZeroConstructor) VT_CAP(bPlainOldData))
VT_CORE_STRUCT_TRAITS(FGuid, VT_CAP(bZeroConstructor) VT_CAP(bExportTextItem) VT_CAP(bImportTextItem))
VT_CORE_STRUCT_TRAITS(FDateTime, VT_CAP(bZeroConstructor) VT_CAP(bSerializer) VT_CAP(bCopy) VT_CAP(bIdentical)
                      VT_CAP(bExportTextItem) VT_CAP(bImportTextItem)
                      static bool SerializeValue(FArchive& Ar, FDateTime& Value) {
                          // The value is reduced to its tick count, sent through the archive as an
                          // int64 and rebuilt. Saving therefore leaves the value as it was, and
                          // loading replaces it with the ticks read.
                          int64 Ticks = Value.GetTicks();
                          Ar << Ticks;
                          Value = FDateTime(Ticks);
                          return true;
                      })
VT_CORE_STRUCT_TRAITS(FTimespan, VT_CAP(bZeroConstructor) VT_CAP(bSerializer) VT_CAP(bCopy) VT_CAP(bIdentical)
                      VT_CAP(bExportTextItem)
                      static bool SerializeValue(FArchive& Ar, FTimespan& Value) {
                          // The same tick round trip as FDateTime, applied to a time span.
                          int64 Ticks = Value.GetTicks();
                          Ar << Ticks;
                          Value = FTimespan(Ticks);
                          return true;
                      })
VT_CORE_STRUCT_TRAITS(FNetworkGUID, VT_CAP(bNetSerializer))
VT_CORE_STRUCT_TRAITS(FRandomStream, VT_CAP(bZeroConstructor))

#undef VT_CAP
#undef VT_CORE_STRUCT_TRAITS

namespace
{
// The operations of the two string reference structures: the path is the value.
template <class T>
class TStringReferenceOps final : public FNativeStructOps
{
public:
    // Tag types the structure reads in place of its own: an object (class) reference or a string.
    TStringReferenceOps(const TCHAR* InReferenceTagType)
        : FNativeStructOps(int32(sizeof(T)), int32(alignof(T))), ReferenceTagType(InReferenceTagType)
    {
    }

    virtual bool ConstructIsZeroFill() const override { return true; }
    virtual void Construct(void* Memory) override { ::new (Memory) T(); }
    // A destructor is needed because the path member is an FString that owns memory.
    virtual bool NeedsDestructor() const override { return true; }
    virtual void Destruct(void* Memory) override { static_cast<T*>(Memory)->~T(); }
    virtual bool CanSerialize() const override { return true; }
    virtual bool Serialize(FArchive& Ar, void* Memory) override
    {
        // Only the path is stored, through the type's own SerializePath.
        static_cast<T*>(Memory)->SerializePath(Ar);
        return true;
    }
    virtual bool CanCopy() const override { return true; }
    virtual bool Copy(void* Dest, const void* Src, int32 Count) override
    {
        // Elements are assigned one by one through T's assignment operator, so each path string
        // gets its own copy; a Count of 0 copies nothing.
        for (int32 Index = 0; Index < Count; ++Index)
        {
            static_cast<T*>(Dest)[Index] = static_cast<const T*>(Src)[Index];
        }
        return true;
    }
    virtual bool CanCompare() const override { return true; }
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) override
    {
        (void)PortFlags;
        // Equality is T's operator==; PortFlags play no part.
        bOutResult = *static_cast<const T*>(A) == *static_cast<const T*>(B);
        return true;
    }
    virtual bool CanExportText() const override { return true; }
    virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, int32 PortFlags, UObject* ExportRootScope) override
    {
        // With no default given, the comparison uses a function-static empty T built once on first
        // use, so T's ExportTextItem always has a default to compare against.
        static const T Empty;
        const T& Default = DefaultValue != nullptr ? *static_cast<const T*>(DefaultValue) : Empty;
        return static_cast<const T*>(PropertyValue)->ExportTextItem(ValueStr, Default, Parent, PortFlags, ExportRootScope);
    }
    virtual bool CanImportText() const override { return true; }
    virtual bool ImportTextItem(const TCHAR*& Buffer, void* Memory, int32 PortFlags, UObject* Parent,
                                FOutputDevice* ErrorText) override
    {
        return static_cast<T*>(Memory)->ImportTextItem(Buffer, PortFlags, Parent, ErrorText);
    }
    virtual bool CanReadOtherKinds() const override { return true; }
    // Lets a saved property of another type load into this structure. A tag whose type is
    // ReferenceTagType is read as an object reference and wrapped, so an FStringClassReference
    // field saved as ClassProperty becomes the path of that class. A StrProperty tag is read as a
    // path string, and any other tag returns false with the value untouched.
    virtual bool SerializeFromMismatchedTag(const FSavedPropertyTag& Tag, FArchive& Ar, void* Memory) override
    {
        T& Value = *static_cast<T*>(Memory);
        if (Tag.Type == FName(ReferenceTagType))
        {
            UObject* Object = nullptr;
            Ar << Object;
            Value = T(Object);
            return true;
        }
        if (Tag.Type == FName(TEXT("StrProperty")))
        {
            FString Path;
            Ar << Path;
            Value = T(Path);
            return true;
        }
        return false;
    }

private:
    // Kept as a raw pointer; both instantiations below pass string literals, which last for the
    // whole program.
    const TCHAR* ReferenceTagType;
};
} // namespace

// ---------------------------------------------------------------------------------------
// The structures

#define VT_CORE_PACKAGE "/Script/CoreUObject"

// A member given by name, type and offset (for members the C++ type does not name).
#define VT_STRUCT_MEMBER(NameText, CppType, MemberOffset, Flags)                            \
    Builder.AddProperty(::VtReflection::MakePropertyDeclaration<CppType>(NameText, int32(MemberOffset), uint64(Flags)));

// Property flags of the core structures' members.
constexpr uint64 ScalarFlags = 0x41000205ull | CPF_NoDestructor;
constexpr uint64 GuidFlags = 0x41000201ull | CPF_NoDestructor;
// StructFieldFlags and ArrayFieldFlags leave out CPF_NoDestructor and go on members that are
// structures, strings or arrays, while the sets that carry it go on scalar members.
constexpr uint64 StructFieldFlags = 0x1000005ull;
constexpr uint64 ArrayFieldFlags = 0x5ull;
constexpr uint64 RangeBoundFlags = 0x40000201ull | CPF_NoDestructor;
constexpr uint64 BoxValidFlags = 0x40000200ull | CPF_NoDestructor;
constexpr uint64 NetworkGuidFlags = 0x41000200ull | CPF_NoDestructor;

// VT_CORE_STRUCT gives each structure a new TNativeStructOps for its own type, while
// VT_CORE_STRUCT_NO_OPS passes nullptr, so that structure gets no native operations here. Both
// place the structure in /Script/CoreUObject with no parent structure.
#define VT_CORE_STRUCT(TStruct, TFlags, ...)                                                \
    VT_IMPLEMENT_STRUCT_FAMILY(TStruct, void, VT_CORE_PACKAGE, TFlags, new TNativeStructOps<TStruct>(), __VA_ARGS__)
#define VT_CORE_STRUCT_NO_OPS(TStruct, TFlags, ...)                                         \
    VT_IMPLEMENT_STRUCT_FAMILY(TStruct, void, VT_CORE_PACKAGE, TFlags, nullptr, __VA_ARGS__)

// Members the C++ type exposes by name use VT_PROPERTY, while VT_STRUCT_MEMBER gives name, type
// and byte offset by hand. FMatrix's four planes sit at 0, 16, 32 and 48, each FPlane being four
// 4-byte floats: X, Y and Z from FVector plus W. FPlane joins FVector's family and adds only W.
// FStringClassReference adds nothing to FStringAssetReference, whose one member is reflected as
// AssetLongPathname over the AssetPath field.
VT_CORE_STRUCT(FVector, 0x30, VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags) VT_PROPERTY(Z, ScalarFlags))
VT_CORE_STRUCT(FVector2D, 0x30, VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags))
VT_CORE_STRUCT(FVector4, 0x30,
               VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags) VT_PROPERTY(Z, ScalarFlags)
               VT_PROPERTY(W, ScalarFlags))
VT_IMPLEMENT_STRUCT_FAMILY(FPlane, FVector, VT_CORE_PACKAGE, 0x30, new TNativeStructOps<FPlane>(),
                           VT_PROPERTY(W, ScalarFlags))
VT_CORE_STRUCT(FQuat, 0x30,
               VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags) VT_PROPERTY(Z, ScalarFlags)
               VT_PROPERTY(W, ScalarFlags))
VT_CORE_STRUCT(FRotator, 0x30,
               VT_PROPERTY(Pitch, ScalarFlags) VT_PROPERTY(Yaw, ScalarFlags) VT_PROPERTY(Roll, ScalarFlags))
VT_CORE_STRUCT(FMatrix, 0x30,
               VT_STRUCT_MEMBER("XPlane", FPlane, 0, StructFieldFlags)
               VT_STRUCT_MEMBER("YPlane", FPlane, 16, StructFieldFlags)
               VT_STRUCT_MEMBER("ZPlane", FPlane, 32, StructFieldFlags)
               VT_STRUCT_MEMBER("WPlane", FPlane, 48, StructFieldFlags))
VT_CORE_STRUCT(FTransform, 0,
               VT_STRUCT_MEMBER("Rotation", FQuat, offsetof(FTransform, Rotation), StructFieldFlags)
               VT_STRUCT_MEMBER("Translation", FVector, offsetof(FTransform, Translation), StructFieldFlags)
               VT_STRUCT_MEMBER("Scale3D", FVector, offsetof(FTransform, Scale3D), StructFieldFlags))
VT_CORE_STRUCT(FBox, 0x30,
               VT_PROPERTY(Min, StructFieldFlags) VT_PROPERTY(Max, StructFieldFlags) VT_PROPERTY(IsValid, BoxValidFlags))
VT_CORE_STRUCT(FBoxSphereBounds, 0,
               VT_PROPERTY(Origin, StructFieldFlags) VT_PROPERTY(BoxExtent, StructFieldFlags)
               VT_PROPERTY(SphereRadius, ScalarFlags))
VT_CORE_STRUCT(FOrientedBox, 0x30,
               VT_PROPERTY(Center, StructFieldFlags) VT_PROPERTY(AxisX, StructFieldFlags)
               VT_PROPERTY(AxisY, StructFieldFlags) VT_PROPERTY(AxisZ, StructFieldFlags)
               VT_PROPERTY(ExtentX, ScalarFlags) VT_PROPERTY(ExtentY, ScalarFlags) VT_PROPERTY(ExtentZ, ScalarFlags))
VT_CORE_STRUCT(FTwoVectors, 0x30, VT_PROPERTY(v1, StructFieldFlags) VT_PROPERTY(v2, StructFieldFlags))
VT_CORE_STRUCT(FIntPoint, 0x30, VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FIntVector, 0x30,
                      VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags) VT_PROPERTY(Z, ScalarFlags))
VT_CORE_STRUCT(FColor, 0x30,
               VT_PROPERTY(B, ScalarFlags) VT_PROPERTY(G, ScalarFlags) VT_PROPERTY(R, ScalarFlags)
               VT_PROPERTY(A, ScalarFlags))
VT_CORE_STRUCT(FLinearColor, 0x30,
               VT_PROPERTY(R, ScalarFlags) VT_PROPERTY(G, ScalarFlags) VT_PROPERTY(B, ScalarFlags)
               VT_PROPERTY(A, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FPackedNormal, 0x30,
                      VT_PROPERTY(X, ScalarFlags) VT_PROPERTY(Y, ScalarFlags) VT_PROPERTY(Z, ScalarFlags)
                      VT_PROPERTY(W, ScalarFlags))
VT_CORE_STRUCT(FGuid, 0x30,
               VT_STRUCT_MEMBER("A", int32, VT_MEMBER_OFFSET(FGuid, A), GuidFlags)
               VT_STRUCT_MEMBER("B", int32, VT_MEMBER_OFFSET(FGuid, B), GuidFlags)
               VT_STRUCT_MEMBER("C", int32, VT_MEMBER_OFFSET(FGuid, C), GuidFlags)
               VT_STRUCT_MEMBER("D", int32, VT_MEMBER_OFFSET(FGuid, D), GuidFlags))
VT_CORE_STRUCT(FDateTime, 0x30, )
VT_CORE_STRUCT(FTimespan, 0x30, )
VT_CORE_STRUCT(FNetworkGUID, 0x30, VT_PROPERTY(Value, NetworkGuidFlags))
VT_CORE_STRUCT(FRandomStream, 0, VT_PROPERTY(InitialSeed, ScalarFlags) VT_PROPERTY(Seed, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FFloatInterval, 0, VT_PROPERTY(Min, ScalarFlags) VT_PROPERTY(Max, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FInt32Interval, 0, VT_PROPERTY(Min, ScalarFlags) VT_PROPERTY(Max, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FFloatRangeBound, 0, VT_PROPERTY(Type, RangeBoundFlags) VT_PROPERTY(Value, RangeBoundFlags))
VT_CORE_STRUCT_NO_OPS(FFloatRange, 0,
                      VT_PROPERTY(LowerBound, StructFieldFlags) VT_PROPERTY(UpperBound, StructFieldFlags))
VT_CORE_STRUCT_NO_OPS(FInt32RangeBound, 0, VT_PROPERTY(Type, RangeBoundFlags) VT_PROPERTY(Value, RangeBoundFlags))
VT_CORE_STRUCT_NO_OPS(FInt32Range, 0,
                      VT_PROPERTY(LowerBound, StructFieldFlags) VT_PROPERTY(UpperBound, StructFieldFlags))
VT_IMPLEMENT_STRUCT_FAMILY(FStringAssetReference, void, VT_CORE_PACKAGE, 0,
                           new TStringReferenceOps<FStringAssetReference>(TEXT("ObjectProperty")),
                           VT_STRUCT_MEMBER("AssetLongPathname", FString,
                                            VT_MEMBER_OFFSET(FStringAssetReference, AssetPath), StructFieldFlags))
VT_IMPLEMENT_STRUCT_FAMILY(FStringClassReference, FStringAssetReference, VT_CORE_PACKAGE, 0,
                           new TStringReferenceOps<FStringClassReference>(TEXT("ClassProperty")), )
VT_CORE_STRUCT_NO_OPS(FInterpCurvePointFloat, 0,
                      VT_PROPERTY(InVal, ScalarFlags) VT_PROPERTY(OutVal, ScalarFlags)
                      VT_PROPERTY(ArriveTangent, ScalarFlags) VT_PROPERTY(LeaveTangent, ScalarFlags)
                      VT_PROPERTY(InterpMode, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurvePointVector2D, 0,
                      VT_PROPERTY(InVal, ScalarFlags) VT_PROPERTY(OutVal, StructFieldFlags)
                      VT_PROPERTY(ArriveTangent, StructFieldFlags) VT_PROPERTY(LeaveTangent, StructFieldFlags)
                      VT_PROPERTY(InterpMode, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurvePointVector, 0,
                      VT_PROPERTY(InVal, ScalarFlags) VT_PROPERTY(OutVal, StructFieldFlags)
                      VT_PROPERTY(ArriveTangent, StructFieldFlags) VT_PROPERTY(LeaveTangent, StructFieldFlags)
                      VT_PROPERTY(InterpMode, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurvePointTwoVectors, 0,
                      VT_PROPERTY(InVal, ScalarFlags) VT_PROPERTY(OutVal, StructFieldFlags)
                      VT_PROPERTY(ArriveTangent, StructFieldFlags) VT_PROPERTY(LeaveTangent, StructFieldFlags)
                      VT_PROPERTY(InterpMode, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurvePointLinearColor, 0,
                      VT_PROPERTY(InVal, ScalarFlags) VT_PROPERTY(OutVal, StructFieldFlags)
                      VT_PROPERTY(ArriveTangent, StructFieldFlags) VT_PROPERTY(LeaveTangent, StructFieldFlags)
                      VT_PROPERTY(InterpMode, ScalarFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurveFloat, 0, VT_PROPERTY(Points, ArrayFieldFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurveVector2D, 0, VT_PROPERTY(Points, ArrayFieldFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurveVector, 0, VT_PROPERTY(Points, ArrayFieldFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurveTwoVectors, 0, VT_PROPERTY(Points, ArrayFieldFlags))
VT_CORE_STRUCT_NO_OPS(FInterpCurveLinearColor, 0, VT_PROPERTY(Points, ArrayFieldFlags))
VT_CORE_STRUCT_NO_OPS(FFallbackStruct, 0, )

namespace
{
// "Sphere" is reflected outside this package; its operations wait by name until then.
struct FSphereOpsRegistrant
{
    // The global's constructor runs once during static initialization and is the only place the
    // FSphere operations are created.
    FSphereOpsRegistrant() { UScriptStruct::DeferNativeStructOps(FName(TEXT("Sphere")), new TNativeStructOps<FSphere>()); }
};
FSphereOpsRegistrant GSphereOpsRegistrant;
} // namespace

// Looks the structure up by name and returns it only if its outermost package is
// /Script/CoreUObject. A missing structure, one with no outermost object, or one of the same name
// in another package all give nullptr.
UScriptStruct* GetCoreStruct(const TCHAR* Name)
{
    UScriptStruct* Struct = ::VtReflection::FindReflectedStruct(Name);
    if (Struct == nullptr || Struct->GetOutermost() == nullptr ||
        Struct->GetOutermost()->GetFName() != FName(TEXT(VT_CORE_PACKAGE)))
    {
        return nullptr;
    }
    return Struct;
}

UScriptStruct* GetFallbackStruct()
{
    // FFallbackStruct is reflected with no members and no native operations.
    return GetReflectedStruct<FFallbackStruct>();
}

// Prepends every core structure to Owner's Children list through each structure's Next link. Each
// one is pushed to the front, so the list ends reversed: FFallbackStruct first, down to FVector,
// then any children Owner already had. The result is always 41, the size of the table, and FSphere
// is not among them.
int32 LinkCoreStructs(UStruct* Owner)
{
    using namespace VtReflection;
    // Each getter returns the registered UScriptStruct for its type; the order here decides the
    // order of Owner's children.
    UScriptStruct* (*const Getters[])() = {
        &TReflectedStructRegistration<FVector>::Get,
        &TReflectedStructRegistration<FVector2D>::Get,
        &TReflectedStructRegistration<FVector4>::Get,
        &TReflectedStructRegistration<FPlane>::Get,
        &TReflectedStructRegistration<FQuat>::Get,
        &TReflectedStructRegistration<FRotator>::Get,
        &TReflectedStructRegistration<FMatrix>::Get,
        &TReflectedStructRegistration<FTransform>::Get,
        &TReflectedStructRegistration<FBox>::Get,
        &TReflectedStructRegistration<FBoxSphereBounds>::Get,
        &TReflectedStructRegistration<FOrientedBox>::Get,
        &TReflectedStructRegistration<FTwoVectors>::Get,
        &TReflectedStructRegistration<FIntPoint>::Get,
        &TReflectedStructRegistration<FIntVector>::Get,
        &TReflectedStructRegistration<FColor>::Get,
        &TReflectedStructRegistration<FLinearColor>::Get,
        &TReflectedStructRegistration<FPackedNormal>::Get,
        &TReflectedStructRegistration<FGuid>::Get,
        &TReflectedStructRegistration<FDateTime>::Get,
        &TReflectedStructRegistration<FTimespan>::Get,
        &TReflectedStructRegistration<FNetworkGUID>::Get,
        &TReflectedStructRegistration<FRandomStream>::Get,
        &TReflectedStructRegistration<FFloatInterval>::Get,
        &TReflectedStructRegistration<FInt32Interval>::Get,
        &TReflectedStructRegistration<FFloatRangeBound>::Get,
        &TReflectedStructRegistration<FFloatRange>::Get,
        &TReflectedStructRegistration<FInt32RangeBound>::Get,
        &TReflectedStructRegistration<FInt32Range>::Get,
        &TReflectedStructRegistration<FStringAssetReference>::Get,
        &TReflectedStructRegistration<FStringClassReference>::Get,
        &TReflectedStructRegistration<FInterpCurvePointFloat>::Get,
        &TReflectedStructRegistration<FInterpCurvePointVector2D>::Get,
        &TReflectedStructRegistration<FInterpCurvePointVector>::Get,
        &TReflectedStructRegistration<FInterpCurvePointTwoVectors>::Get,
        &TReflectedStructRegistration<FInterpCurvePointLinearColor>::Get,
        &TReflectedStructRegistration<FInterpCurveFloat>::Get,
        &TReflectedStructRegistration<FInterpCurveVector2D>::Get,
        &TReflectedStructRegistration<FInterpCurveVector>::Get,
        &TReflectedStructRegistration<FInterpCurveTwoVectors>::Get,
        &TReflectedStructRegistration<FInterpCurveLinearColor>::Get,
        &TReflectedStructRegistration<FFallbackStruct>::Get,
    };
    int32 Linked = 0;
    for (UScriptStruct* (*Getter)() : Getters)
    {
        UScriptStruct* Struct = Getter();
        // Next must be set before Children is replaced, or the existing children would be cut off
        // from the list.
        Struct->Next = Owner->Children;
        Owner->Children = Struct;
        ++Linked;
    }
    return Linked;
}

namespace
{
    // Whether the upper bound Upper reaches past the lower bound Lower.
    bool BoundsMeet(const FFloatRangeBound& Upper, const FFloatRangeBound& Lower)
    {
        // An open bound has no limit, so a range with one is never cut off on that side.
        if (Upper.Type == ERangeBoundTypes::Open || Lower.Type == ERangeBoundTypes::Open)
        {
            return true;
        }
        // Two inclusive bounds meet at equal values: [2, 2] holds 2 and is not empty.
        if (Upper.Type == ERangeBoundTypes::Inclusive && Lower.Type == ERangeBoundTypes::Inclusive)
        {
            return Upper.Value >= Lower.Value;
        }
        // With at least one exclusive bound, equal values do not meet: [2, 2) is empty.
        return Upper.Value > Lower.Value;
    }
}

bool FFloatRange::IsEmpty() const
{
    // A range is empty when its upper bound fails to reach its lower bound; with an open end it is
    // never empty.
    return !BoundsMeet(UpperBound, LowerBound);
}

bool FFloatRange::OverlapsWith(const FFloatRange& Other) const
{
    // An empty range overlaps nothing, even a range whose bounds would otherwise meet it.
    if (IsEmpty() || Other.IsEmpty())
    {
        return false;
    }
    // Each range's upper bound must reach the other's lower bound. [0, 5) and [5, 10] fail the
    // first test because 5 > 5 is false, so they do not overlap, while [0, 5] and [5, 10] share 5
    // and do.
    return BoundsMeet(UpperBound, Other.LowerBound) && BoundsMeet(Other.UpperBound, LowerBound);
}
