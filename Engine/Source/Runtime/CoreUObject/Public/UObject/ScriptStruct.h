// Script structures: UScriptStruct (a plain value structure that properties embed by value)
// and the native operations of compiled-in structure types.
//
// A compiled-in type gets an operations object (TNativeStructOps<T>) at static-initialisation
// time; it is parked by structure name (DeferNativeStructOps) until the structure object asks
// for it. The structure's computed flags record which operations the type has, and the
// property system takes the native path when a flag is set, the member-wise path otherwise.
//
// Declaring a reflected structure of a module:
//
//   struct FMyPoint { int32 X = 0; int32 Y = 0; };          // header
//   VT_REFLECTED_STRUCT(FMyPoint)
//
//   VT_IMPLEMENT_STRUCT(FMyPoint, "/Script/MyModule", 0,     // one source file
//       VT_PROPERTY(X, CPF_Edit)
//       VT_PROPERTY(Y, CPF_Edit))
//
// The structure "MyPoint" is built in its package when the registration queues are drained
// (or on the first call of GetReflectedStruct<FMyPoint>()), flagged native, with the
// capabilities that TStructOpsTypeTraits<FMyPoint> reports.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/Memory.h"
#include "UObject/Class.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

#include <new>
#include <type_traits>

class FArchive;
class FOutputDevice;
class FReferenceCollector;
class UPackageMap;
struct FNetDeltaSerializeInfo;
struct FSavedPropertyTag;
struct FClassDeclarations;
class FClassDeclarationBuilder;

// Structure flags. Stored flags survive serialization; computed flags are cleared on every
// load and set again from the native operations.
enum EStructFlags : uint32
{
    STRUCT_NoFlags = 0x00000000,
    // Stored: a compiled-in type exists; its operations must be found.
    STRUCT_Native = 0x00000001,
    // Computed: native identity test.
    STRUCT_IdenticalNative = 0x00000002,
    // Stored: values are saved whole, never relative to defaults.
    STRUCT_Atomic = 0x00000010,
    // Stored: values are always serialized in the untagged binary form.
    STRUCT_BinaryOnly = 0x00000020,
    // Computed: native reporting of object references.
    STRUCT_AddStructReferencedObjects = 0x00000040,
    // Computed: native network serializer.
    STRUCT_NetSerializeNative = 0x00000400,
    // Computed: native serializer.
    STRUCT_SerializeNative = 0x00000800,
    // Computed: native copy.
    STRUCT_CopyNative = 0x00001000,
    // Computed: plain old data, copied by bytes.
    STRUCT_IsPlainOldData = 0x00002000,
    // Computed: no destructor needed.
    STRUCT_NoDestructor = 0x00004000,
    // Computed: an all-zero instance is a constructed instance.
    STRUCT_ZeroConstructor = 0x00008000,
    // Computed: native text export / import.
    STRUCT_ExportTextItemNative = 0x00010000,
    STRUCT_ImportTextItemNative = 0x00020000,
    // Computed: native post-serialize step.
    STRUCT_PostSerializeNative = 0x00040000,
    // Computed: can read values stored as other kinds.
    STRUCT_SerializeFromMismatchedTag = 0x00080000,
    // Computed: native network delta serializer.
    STRUCT_NetDeltaSerializeNative = 0x00100000,

    // What loading keeps of the stored flags (clears exactly the computed flags).
    STRUCT_StoredFlagsMask = 0xFFE003BDu,
    STRUCT_ComputedFlags = ~0xFFE003BDu,
};

// Reports the object references held by one value of a structure.
typedef void (*FStructReferencedObjectsFunction)(void* Value, FReferenceCollector& Collector);

// The native operations of one compiled-in structure type. Each capability query answers
// for the compiled type; the operation behind a false query is never called. The base
// operations answer false or do nothing.
class FNativeStructOps
{
public:
    FNativeStructOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment) {}
    virtual ~FNativeStructOps() = default;

    virtual bool ConstructIsNoop() const { return false; }
    virtual bool ConstructIsZeroFill() const { return false; }
    virtual void Construct(void* Memory) { (void)Memory; }
    virtual bool NeedsDestructor() const { return false; }
    virtual void Destruct(void* Memory) { (void)Memory; }
    virtual bool CanSerialize() const { return false; }
    virtual bool Serialize(FArchive& Ar, void* Memory)
    {
        (void)Ar;
        (void)Memory;
        return false;
    }
    virtual bool RunsAfterSerialize() const { return false; }
    virtual void AfterSerialize(FArchive& Ar, void* Memory)
    {
        (void)Ar;
        (void)Memory;
    }
    virtual bool CanNetSerialize() const { return false; }
    virtual bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess, void* Memory)
    {
        (void)Ar;
        (void)Map;
        (void)bOutSuccess;
        (void)Memory;
        return false;
    }
    virtual bool CanNetDeltaSerialize() const { return false; }
    virtual bool NetDeltaSerialize(FNetDeltaSerializeInfo& DeltaParms, void* Memory)
    {
        (void)DeltaParms;
        (void)Memory;
        return false;
    }
    virtual bool IsPlainOldData() const { return false; }
    virtual bool CanCopy() const { return false; }
    virtual bool Copy(void* Dest, const void* Src, int32 Count)
    {
        (void)Dest;
        (void)Src;
        (void)Count;
        return false;
    }
    virtual bool CanCompare() const { return false; }
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult)
    {
        (void)A;
        (void)B;
        (void)PortFlags;
        (void)bOutResult;
        return false;
    }
    virtual bool CanExportText() const { return false; }
    virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, int32 PortFlags, UObject* ExportRootScope)
    {
        (void)ValueStr;
        (void)PropertyValue;
        (void)DefaultValue;
        (void)Parent;
        (void)PortFlags;
        (void)ExportRootScope;
        return false;
    }
    virtual bool CanImportText() const { return false; }
    virtual bool ImportTextItem(const TCHAR*& Buffer, void* Memory, int32 PortFlags, UObject* Parent,
                                FOutputDevice* ErrorText)
    {
        (void)Buffer;
        (void)Memory;
        (void)PortFlags;
        (void)Parent;
        (void)ErrorText;
        return false;
    }
    virtual bool ReportsStructReferences() const { return false; }
    virtual FStructReferencedObjectsFunction AddStructReferencedObjects() const { return nullptr; }
    virtual bool CanReadOtherKinds() const { return false; }
    virtual bool SerializeFromMismatchedTag(const FSavedPropertyTag& Tag, FArchive& Ar, void* Memory)
    {
        (void)Tag;
        (void)Ar;
        (void)Memory;
        return false;
    }
    virtual bool IsMessageType() const { return false; }

    int32 GetSize() const { return Size; }
    int32 GetAlignment() const { return Alignment; }

    // Bytes of the compiled type.
    int32 Size;
    int32 Alignment;
};

// What a compiled-in structure type can do. The defaults are detected from the type: a
// member function of the matching form gives the capability, and the C++ type traits give
// plain old data and the need for a destructor. A type whose capabilities differ from that
// specialises TStructOpsTypeTraits; a specialisation may also give
// `static void ConstructValue(void*)` (construction other than T()) and
// `static bool SerializeValue(FArchive&, T&)` (serialization by a non-member).
template <class T>
struct TStructOpsTypeTraitsBase
{
    // An all-zero instance is a constructed instance.
    static constexpr bool bZeroConstructor = false;
    // Destruction may be skipped.
    static constexpr bool bNoDestructor = std::is_trivially_destructible_v<T>;
    // Values are copied and destroyed by bytes.
    static constexpr bool bPlainOldData = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
    // bool Serialize(FArchive&)
    static constexpr bool bSerializer = requires(T& Value, FArchive& Ar) { { Value.Serialize(Ar) } -> std::convertible_to<bool>; };
    // void PostSerialize(const FArchive&)
    static constexpr bool bPostSerialize = requires(T& Value, const FArchive& Ar) { Value.PostSerialize(Ar); };
    // bool NetSerialize(FArchive&, UPackageMap*, bool&)
    static constexpr bool bNetSerializer =
        requires(T& Value, FArchive& Ar, UPackageMap* Map, bool& bOk) { { Value.NetSerialize(Ar, Map, bOk) } -> std::convertible_to<bool>; };
    // bool NetDeltaSerialize(FNetDeltaSerializeInfo&)
    static constexpr bool bNetDeltaSerializer =
        requires(T& Value, FNetDeltaSerializeInfo& Info) { { Value.NetDeltaSerialize(Info) } -> std::convertible_to<bool>; };
    // Copy by assignment.
    static constexpr bool bCopy = false;
    // bool Identical(const T*, uint32) or, when declared, operator==.
    static constexpr bool bIdentical =
        requires(const T& Value, const T* Other, uint32 PortFlags) { { Value.Identical(Other, PortFlags) } -> std::convertible_to<bool>; };
    // bool ExportTextItem(FString&, const T&, UObject*, int32, UObject*) const
    static constexpr bool bExportTextItem = requires(const T& Value, FString& Out, UObject* Object, int32 Flags) {
        { Value.ExportTextItem(Out, Value, Object, Flags, Object) } -> std::convertible_to<bool>;
    };
    // bool ImportTextItem(const TCHAR*&, int32, UObject*, FOutputDevice*)
    static constexpr bool bImportTextItem = requires(T& Value, const TCHAR*& Buffer, UObject* Object, FOutputDevice* Err) {
        { Value.ImportTextItem(Buffer, int32(0), Object, Err) } -> std::convertible_to<bool>;
    };
    // void AddStructReferencedObjects(FReferenceCollector&) const
    static constexpr bool bAddStructReferencedObjects =
        requires(const T& Value, FReferenceCollector& Collector) { Value.AddStructReferencedObjects(Collector); };
    // bool SerializeFromMismatchedTag(const FSavedPropertyTag&, FArchive&)
    static constexpr bool bSerializeFromMismatchedTag = requires(T& Value, const FSavedPropertyTag& Tag, FArchive& Ar) {
        { Value.SerializeFromMismatchedTag(Tag, Ar) } -> std::convertible_to<bool>;
    };
    // A message type of the messaging layer.
    static constexpr bool bMessage = false;
};

// A base for specialisations that list their capabilities explicitly.
struct FStructOpsNoCapabilities
{
    static constexpr bool bZeroConstructor = false;
    static constexpr bool bNoDestructor = false;
    static constexpr bool bPlainOldData = false;
    static constexpr bool bSerializer = false;
    static constexpr bool bPostSerialize = false;
    static constexpr bool bNetSerializer = false;
    static constexpr bool bNetDeltaSerializer = false;
    static constexpr bool bCopy = false;
    static constexpr bool bIdentical = false;
    static constexpr bool bExportTextItem = false;
    static constexpr bool bImportTextItem = false;
    static constexpr bool bAddStructReferencedObjects = false;
    static constexpr bool bSerializeFromMismatchedTag = false;
    static constexpr bool bMessage = false;
};

template <class T>
struct TStructOpsTypeTraits : TStructOpsTypeTraitsBase<T>
{
};

// The operations of compiled-in type T, as its traits describe them.
template <class T>
class TNativeStructOps final : public FNativeStructOps
{
    typedef TStructOpsTypeTraits<T> Traits;

public:
    TNativeStructOps() : FNativeStructOps(int32(sizeof(T)), int32(alignof(T))) {}

    virtual bool ConstructIsNoop() const override { return std::is_trivially_default_constructible_v<T>; }
    virtual bool ConstructIsZeroFill() const override { return Traits::bZeroConstructor; }
    virtual void Construct(void* Memory) override
    {
        if constexpr (requires { Traits::ConstructValue(Memory); })
        {
            Traits::ConstructValue(Memory);
        }
        else
        {
            ::new (Memory) T();
        }
    }
    virtual bool NeedsDestructor() const override { return !(Traits::bNoDestructor || Traits::bPlainOldData); }
    virtual void Destruct(void* Memory) override
    {
        if constexpr (!(Traits::bNoDestructor || Traits::bPlainOldData))
        {
            static_cast<T*>(Memory)->~T();
        }
        else
        {
            (void)Memory;
        }
    }
    virtual bool CanSerialize() const override { return Traits::bSerializer; }
    virtual bool Serialize(FArchive& Ar, void* Memory) override
    {
        if constexpr (Traits::bSerializer && requires(T& Value) { Traits::SerializeValue(Ar, Value); })
        {
            return Traits::SerializeValue(Ar, *static_cast<T*>(Memory));
        }
        else if constexpr (Traits::bSerializer)
        {
            return static_cast<T*>(Memory)->Serialize(Ar);
        }
        else
        {
            return FNativeStructOps::Serialize(Ar, Memory);
        }
    }
    virtual bool RunsAfterSerialize() const override { return Traits::bPostSerialize; }
    virtual void AfterSerialize(FArchive& Ar, void* Memory) override
    {
        if constexpr (Traits::bPostSerialize)
        {
            static_cast<T*>(Memory)->PostSerialize(Ar);
        }
        else
        {
            FNativeStructOps::AfterSerialize(Ar, Memory);
        }
    }
    virtual bool CanNetSerialize() const override { return Traits::bNetSerializer; }
    virtual bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess, void* Memory) override
    {
        if constexpr (Traits::bNetSerializer)
        {
            return static_cast<T*>(Memory)->NetSerialize(Ar, Map, bOutSuccess);
        }
        else
        {
            return FNativeStructOps::NetSerialize(Ar, Map, bOutSuccess, Memory);
        }
    }
    virtual bool CanNetDeltaSerialize() const override { return Traits::bNetDeltaSerializer; }
    virtual bool NetDeltaSerialize(FNetDeltaSerializeInfo& DeltaParms, void* Memory) override
    {
        if constexpr (Traits::bNetDeltaSerializer)
        {
            return static_cast<T*>(Memory)->NetDeltaSerialize(DeltaParms);
        }
        else
        {
            return FNativeStructOps::NetDeltaSerialize(DeltaParms, Memory);
        }
    }
    virtual bool IsPlainOldData() const override { return Traits::bPlainOldData; }
    virtual bool CanCopy() const override { return Traits::bCopy; }
    virtual bool Copy(void* Dest, const void* Src, int32 Count) override
    {
        if constexpr (Traits::bCopy)
        {
            T* TypedDest = static_cast<T*>(Dest);
            const T* TypedSrc = static_cast<const T*>(Src);
            for (int32 Index = 0; Index < Count; ++Index)
            {
                TypedDest[Index] = TypedSrc[Index];
            }
            return true;
        }
        else
        {
            return FNativeStructOps::Copy(Dest, Src, Count);
        }
    }
    virtual bool CanCompare() const override { return Traits::bIdentical; }
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) override
    {
        if constexpr (Traits::bIdentical)
        {
            const T& TypedA = *static_cast<const T*>(A);
            const T* TypedB = static_cast<const T*>(B);
            if constexpr (requires { TypedA.Identical(TypedB, PortFlags); })
            {
                bOutResult = TypedA.Identical(TypedB, PortFlags);
            }
            else
            {
                (void)PortFlags;
                bOutResult = TypedA == *TypedB;
            }
            return true;
        }
        else
        {
            return FNativeStructOps::Identical(A, B, PortFlags, bOutResult);
        }
    }
    virtual bool CanExportText() const override { return Traits::bExportTextItem; }
    virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, int32 PortFlags, UObject* ExportRootScope) override
    {
        if constexpr (Traits::bExportTextItem)
        {
            const T& Value = *static_cast<const T*>(PropertyValue);
            if (DefaultValue != nullptr)
            {
                return Value.ExportTextItem(ValueStr, *static_cast<const T*>(DefaultValue), Parent, PortFlags,
                                            ExportRootScope);
            }
            // No default: compare against a fresh value.
            const T Fresh{};
            return Value.ExportTextItem(ValueStr, Fresh, Parent, PortFlags, ExportRootScope);
        }
        else
        {
            return FNativeStructOps::ExportTextItem(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags,
                                                    ExportRootScope);
        }
    }
    virtual bool CanImportText() const override { return Traits::bImportTextItem; }
    virtual bool ImportTextItem(const TCHAR*& Buffer, void* Memory, int32 PortFlags, UObject* Parent,
                                FOutputDevice* ErrorText) override
    {
        if constexpr (Traits::bImportTextItem)
        {
            return static_cast<T*>(Memory)->ImportTextItem(Buffer, PortFlags, Parent, ErrorText);
        }
        else
        {
            return FNativeStructOps::ImportTextItem(Buffer, Memory, PortFlags, Parent, ErrorText);
        }
    }
    virtual bool ReportsStructReferences() const override { return Traits::bAddStructReferencedObjects; }
    virtual FStructReferencedObjectsFunction AddStructReferencedObjects() const override
    {
        if constexpr (Traits::bAddStructReferencedObjects)
        {
            return &ReportReferences;
        }
        else
        {
            return nullptr;
        }
    }
    virtual bool CanReadOtherKinds() const override { return Traits::bSerializeFromMismatchedTag; }
    virtual bool SerializeFromMismatchedTag(const FSavedPropertyTag& Tag, FArchive& Ar, void* Memory) override
    {
        if constexpr (Traits::bSerializeFromMismatchedTag)
        {
            return static_cast<T*>(Memory)->SerializeFromMismatchedTag(Tag, Ar);
        }
        else
        {
            return FNativeStructOps::SerializeFromMismatchedTag(Tag, Ar, Memory);
        }
    }
    virtual bool IsMessageType() const override { return Traits::bMessage; }

private:
    static void ReportReferences(void* Value, FReferenceCollector& Collector)
    {
        if constexpr (Traits::bAddStructReferencedObjects)
        {
            static_cast<const T*>(Value)->AddStructReferencedObjects(Collector);
        }
    }
};

// ---------------------------------------------------------------------------------------
// UScriptStruct

class UScriptStruct : public UStruct
{
public:
    VT_DECLARE_CLASS(UScriptStruct, UStruct, CLASS_Intrinsic, CASTCLASS_UScriptStruct, "/Script/CoreUObject", "Engine")

    uint32 StructFlags = 0;
    FNativeStructOps* NativeOps = nullptr;
    bool bNativeOpsInherited = false;
    bool bNativeOpsPrepared = false;

    // Empty structure (loading, duplication).
    explicit UScriptStruct(const FObjectInitializer& ObjectInitializer);
    // Generated form: with operations, Size and Alignment come from them; the native flag is
    // added; the native operations are prepared.
    UScriptStruct(const FObjectInitializer& ObjectInitializer, UScriptStruct* InSuperStruct,
                  FNativeStructOps* InNativeOps, uint32 InStructFlags, int32 InSize, int32 InAlignment);

    virtual void Serialize(FArchive& Ar) override;
    virtual void PostLoad() override;
    virtual void Link(FArchive& Ar, bool bRelinkExistingProperties) override;
    // Clears Count instances, constructs their native part and initialises the members
    // beyond it.
    virtual void InitInstances(void* Dest, int32 Count) override;
    // Destroys Count instances: native destructor, then the members beyond the native part.
    virtual void DestroyInstances(void* Dest, int32 Count) override;
    // Preloads the members before a struct property links or serializes; nothing here.
    virtual void PreloadMembers() {}

    // Parks Ops under Name until the structure of that name prepares; an earlier entry under
    // the same name is deleted and replaced. Called from static initialisation.
    static void DeferNativeStructOps(FName Name, FNativeStructOps* Ops);
    // The operations parked under Name, or null.
    static FNativeStructOps* FindDeferredNativeStructOps(FName Name);
    // The structure entered in the message type map under Name, or null.
    static UScriptStruct* FindMessageType(const FString& Name);

    // Binds the native operations and sets the computed flags (once).
    void PrepareNativeOps();
    FNativeStructOps* GetNativeOps() const { return NativeOps; }
    bool HasAnyStructFlags(uint32 Flags) const { return (StructFlags & Flags) != 0; }
    bool HasAllStructFlags(uint32 Flags) const { return (StructFlags & Flags) == Flags; }

    // Identity of A with B (B may be null: the values differ unless no member says so).
    bool IdenticalValues(const void* A, const void* B, uint32 PortFlags);
    // Copies Count values (stride AlignedInstanceSize).
    void CopyValues(void* Dest, const void* Src, int32 Count = 1);
    // Resets Count values to their constructed state.
    void ClearValues(void* Dest, int32 Count = 1);

private:
    // Forgets the computed state so that preparation runs again (load, post-load).
    void ResetNativeOps();
};

namespace VtReflection
{
typedef UScriptStruct* (*FReflectedStructGetter)();

// Records the getter of a reflected structure under its name; called from static
// initialisation. The first getter recorded for a name is kept.
void RegisterReflectedStructGetter(const TCHAR* Name, FReflectedStructGetter Getter);
// The reflected structure of that name, built on first request; null when no structure of
// that name was declared.
UScriptStruct* FindReflectedStruct(const TCHAR* Name);

// Builds one reflected structure in PackageName: the structure object (object flags 0x45),
// its properties from Declarations (created in reverse order so that Children lists them in
// declaration order), and links it without relinking.
UScriptStruct* BuildReflectedStruct(const TCHAR* PackageName, const TCHAR* Name, UScriptStruct* Super,
                                    uint32 StructFlags, int32 Size, int32 Alignment,
                                    const FClassDeclarations& Declarations);

template <class T>
struct TReflectedStructRegistration;
} // namespace VtReflection

// The structure object of a type declared with VT_IMPLEMENT_STRUCT (built on first call).
template <class T>
UScriptStruct* GetReflectedStruct()
{
    return ::VtReflection::TReflectedStructRegistration<T>::Get();
}

namespace VtReflection
{
// Builds T's structure once: super structure first, then the structure in its package.
template <class T, class TSuper>
UScriptStruct* BuildStructOf(UScriptStruct*& Cache, const TCHAR* PackageName, const TCHAR* Name, uint32 StructFlags,
                             const FClassDeclarations& (*Declarations)())
{
    if (Cache == nullptr)
    {
        UScriptStruct* Super = nullptr;
        if constexpr (!std::is_void_v<TSuper>)
        {
            static_assert(std::is_base_of_v<TSuper, T>, "the super structure must be a base of the structure");
            Super = TReflectedStructRegistration<TSuper>::Get();
        }
        Cache = BuildReflectedStruct(PackageName, Name, Super, StructFlags, int32(sizeof(T)), int32(alignof(T)),
                                     Declarations());
    }
    return Cache;
}

// Static-initialisation part of a structure declaration: defers the operations (when the
// type has them), queues the builder in its package and records the getter by name.
struct FReflectedStructRegistrant
{
    FReflectedStructRegistrant(const TCHAR* Name, const TCHAR* PackageName, FReflectedStructGetter Getter,
                               FNativeStructOps* Ops);
};
} // namespace VtReflection

// Shared part of the structure declaration forms. TOps is an operations expression or
// nullptr; TFlags the stored structure flags.
#define VT_IMPLEMENT_STRUCT_FAMILY(TStruct, TSuper, TPackage, TFlags, TOps, ...)            \
    template <>                                                                             \
    struct VtReflection::TReflectedStructRegistration<TStruct>                              \
    {                                                                                       \
        static constexpr const TCHAR* Name = ::VtReflection::TReflectedStruct<TStruct>::Name; \
        static inline UScriptStruct* Cache = nullptr;                                       \
        static const FClassDeclarations& Declarations()                                     \
        {                                                                                   \
            static FClassDeclarations Result = [] {                                         \
                FClassDeclarations Declared;                                                \
                FClassDeclarationBuilder Builder(Declared);                                 \
                using ReflectedType [[maybe_unused]] = TStruct;                             \
                (void)Builder;                                                              \
                __VA_ARGS__                                                                 \
                return Declared;                                                            \
            }();                                                                            \
            return Result;                                                                  \
        }                                                                                   \
        static UScriptStruct* Get()                                                         \
        {                                                                                   \
            return ::VtReflection::BuildStructOf<TStruct, TSuper>(Cache, TEXT(TPackage), Name, uint32(TFlags), \
                                                                   &Declarations);          \
        }                                                                                   \
    };                                                                                      \
    static ::VtReflection::FReflectedStructRegistrant VtStructRegistrant_##TStruct(        \
        ::VtReflection::TReflectedStruct<TStruct>::Name, TEXT(TPackage),                    \
        &::VtReflection::TReflectedStructRegistration<TStruct>::Get, TOps);

// A compiled-in structure of a module: flagged native, its operations from
// TStructOpsTypeTraits<TStruct>, its members the VT_PROPERTY entries. In one source file
// that includes UObject/ReflectionTraits.h, after VT_REFLECTED_STRUCT(TStruct).
#define VT_IMPLEMENT_STRUCT(TStruct, TPackage, TStructFlags, ...)                           \
    VT_IMPLEMENT_STRUCT_FAMILY(TStruct, void, TPackage, (TStructFlags) | STRUCT_Native,     \
                               new TNativeStructOps<TStruct>(), __VA_ARGS__)

// As VT_IMPLEMENT_STRUCT, continuing the layout of the reflected structure TSuper.
#define VT_IMPLEMENT_DERIVED_STRUCT(TStruct, TSuper, TPackage, TStructFlags, ...)           \
    VT_IMPLEMENT_STRUCT_FAMILY(TStruct, TSuper, TPackage, (TStructFlags) | STRUCT_Native,   \
                               new TNativeStructOps<TStruct>(), __VA_ARGS__)
