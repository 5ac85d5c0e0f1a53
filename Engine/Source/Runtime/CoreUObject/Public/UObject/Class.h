// Reflection types: UField (a reflected member), UStruct (a type that owns members, with its
// layout and property chains) and UClass (a class of objects: constructor, flags, cast bits,
// default object, functions by name, natives, interfaces, reference token stream).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Object.h"
#include "UObject/ClassFlags.h"

#include <type_traits>

class FArchive;
class FObjectInitializer;
class FReferenceCollector;
class FFrame;
class UProperty;
class UFunction;
class UEnum;
class UClass;
class UStruct;

// Marker selecting the static-construction form of the reflection types.
enum EStaticConstructor
{
    EC_StaticConstructor = 0
};

// Handler of a script-callable native function.
typedef void (*FNativeFuncPtr)(UObject* Context, FFrame& Stack, void* Result);

// Internal constructor of a class: builds the object that the initializer designates.
typedef void (*ClassConstructorType)(const FObjectInitializer& ObjectInitializer);
// Reports the references of an object that its reference token stream cannot describe.
typedef void (*ClassAddReferencedObjectsType)(UObject* Object, FReferenceCollector& Collector);

// ---------------------------------------------------------------------------------------
// UField

class UField : public UObject
{
public:
    VT_DECLARE_CLASS(UField, UObject, CLASS_Abstract | CLASS_Intrinsic, CASTCLASS_UField, "/Script/CoreUObject", "Engine")

    // Next member of the owning structure's member list.
    UField* Next = nullptr;

    UField(EStaticConstructor, EObjectFlags InFlags);
    explicit UField(const FObjectInitializer& ObjectInitializer);

    virtual void Serialize(FArchive& Ar) override;
    virtual void PostLoad() override;

    // Adds a property built by declaration code; only structures accept properties.
    virtual void AddCppProperty(UProperty* Property);
    // Connects the member to its native implementation.
    virtual void Bind();

    // The first object on the outer chain, starting with this field, that is a UStruct.
    UStruct* GetOwnerStruct() const;
    UStruct* FirstEnclosingStruct() const { return GetOwnerStruct(); }
    // The first object on the outer chain, starting with this field, that is a UClass.
    UClass* GetOwnerClass() const;
    UClass* FirstEnclosingClass() const { return GetOwnerClass(); }
};

// ---------------------------------------------------------------------------------------
// UStruct

class UStruct : public UField
{
public:
    VT_DECLARE_CLASS(UStruct, UField, CLASS_Intrinsic, CASTCLASS_UStruct, "/Script/CoreUObject", "Engine")

    UStruct* SuperStruct = nullptr;
    UField* Children = nullptr;
    int32 InstanceSize = 0;
    TArray<uint8> Script;
    int32 InstanceAlignment = 1;
    UProperty* PropertyChain = nullptr;
    UProperty* ReferenceChain = nullptr;
    UProperty* DestructorChain = nullptr;
    UProperty* PostConstructChain = nullptr;
    TArray<UObject*> ScriptObjectReferences;

    // Forwards to the object's default hook, so reports nothing; functions, script structures
    // and packages pass this same hook, and their reference token streams call it.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    // Static-construction form used by the built-in classes of the object system.
    UStruct(EStaticConstructor, int32 InSize, int32 InAlignment, EObjectFlags InFlags);
    explicit UStruct(const FObjectInitializer& ObjectInitializer, UStruct* InSuperStruct = nullptr,
                     int32 InSize = 0, int32 InAlignment = 0);
    virtual ~UStruct() override;

    virtual void RegisterDependencies() override;
    virtual void Serialize(FArchive& Ar) override;
    virtual void FinishDestroy() override;
    virtual void AddCppProperty(UProperty* Property) override;
    // The inner objects, then the structure's own properties.
    virtual void FlagInnerObjects(uint32 Flags) override;

    // The structure whose layout this one continues.
    virtual UStruct* GetLayoutBase() const { return SuperStruct; }
    // Computes layout (when relinking) and the four property chains.
    virtual void Link(FArchive& Ar, bool bRelinkExistingProperties);
    // Serializes the properties of one instance without tags (MaxReadSize is not used).
    virtual void SerializeInstanceUntagged(FArchive& Ar, void* Data, int32 MaxReadSize = 0);
    // Serializes one instance as a tagged property list; saving writes only the values that
    // differ from Defaults (laid out as DefaultsStruct). BreakRecursion is not used here.
    virtual void SerializeInstanceTagged(FArchive& Ar, void* Data, UStruct* DefaultsStruct, const void* Defaults,
                                         UObject* BreakRecursion = nullptr);
    // The tagged list itself (writer or reader, chosen by the archive).
    void SerializeTaggedProperties(FArchive& Ar, uint8* Data, UStruct* DefaultsStruct, const uint8* Defaults,
                                   const UObject* BreakRecursion = nullptr);
    // Clears one instance at Dest (AlignedInstanceSize bytes) and initialises its properties.
    virtual void InitInstances(void* Dest, int32 Count);
    // Destroys the property values of Count consecutive instances.
    virtual void DestroyInstances(void* Dest, int32 Count);
    // Serializes the bytecode expression at iCode and advances iCode; returns its token.
    virtual uint8 SerializeBytecodeExpr(int32& iCode, FArchive& Ar);
    // Prefix letter of native type names.
    virtual const TCHAR* GetNativePrefix() const { return TEXT("F"); }
    virtual void ReplaceSuperStruct(UStruct* NewSuperStruct);
    virtual FString MemberDisplayName(FName Name) const { return Name.ToString(); }

    UStruct* GetSuperStruct() const { return SuperStruct; }
    void SetSuperStruct(UStruct* NewSuperStruct) { SuperStruct = NewSuperStruct; }

    // True when Struct is Other or derives from it; false when either is null.
    static bool DescendsFrom(const UStruct* Struct, const UStruct* Other)
    {
        return Struct != nullptr && Other != nullptr && Struct->IsChildOf(Other);
    }

    // True when Base is this structure or lies on its super chain.
    bool IsChildOf(const UStruct* Base) const
    {
        for (const UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
        {
            if (Struct == Base)
            {
                return true;
            }
        }
        return false;
    }

    int32 GetPropertiesSize() const { return InstanceSize; }
    int32 GetMinAlignment() const { return InstanceAlignment; }
    // Stride of arrays of instances.
    int32 GetStructureSize() const { return (InstanceSize + InstanceAlignment - 1) & ~(InstanceAlignment - 1); }
    int32 AlignedInstanceSize() const { return GetStructureSize(); }

    // Links the structure through a fresh plain archive.
    void StaticLink(bool bRelinkExistingProperties = false);

    // Empties Script keeping a capacity of MemoryBytecodeSize bytes and empties the
    // script object references.
    void ResetBytecode(int32 MemoryBytecodeSize);

    // The property of this name on the property chain, or null.
    UProperty* LookUpProperty(FName Name) const;

    // The first function / enumeration of this name in this structure or its supers.
    UFunction* FindFunctionByName(FName Name) const;
    UEnum* FindEnumByName(FName Name) const;
};

// Links Struct through a fresh plain archive.
void LinkStructure(UStruct* Struct, bool bRelinkExistingProperties);

// The state of loading one structure's bytecode.
struct FBytecodeLoadState
{
    int32 MemoryBytecodeSize = 0;
    int32 StoredBytecodeSize = 0;
    int32 StoredBytecodeOffset = -1;

    // Reads the header (memory size, stored size) and remembers where the bytecode starts.
    void SerializeHeader(FArchive& Ar);
    // Loads the stored bytecode into Dest; false when there was none to load.
    bool LoadBytecode(UStruct* Dest, FArchive& Ar, bool bAllowDeferral);
};

// ---------------------------------------------------------------------------------------
// Garbage-collection reference token stream

// One token word: return count (8 bits), kind (4 bits), offset (20 bits).
enum EGCReferenceType : uint32
{
    GCRT_None = 0,
    GCRT_Object = 1,
    GCRT_PersistentObject = 2,
    GCRT_ArrayObject = 3,
    GCRT_ArrayStruct = 4,
    GCRT_FixedArray = 5,
    GCRT_AddStructReferencedObjects = 6,
    GCRT_AddReferencedObjects = 7,
    GCRT_EndOfStream = 8,
};

struct FGCReferenceInfo
{
    uint32 ReturnCount;
    uint32 Type;
    uint32 Offset;

    FGCReferenceInfo(uint32 InType, uint32 InOffset, uint32 InReturnCount = 0)
        : ReturnCount(InReturnCount), Type(InType), Offset(InOffset)
    {
    }
    explicit FGCReferenceInfo(uint32 Word)
        : ReturnCount(Word & 0xFF), Type((Word >> 8) & 0xF), Offset(Word >> 12)
    {
    }
    uint32 ToWord() const { return (ReturnCount & 0xFF) | ((Type & 0xF) << 8) | (Offset << 12); }
};

// The reference token stream of a class. Function operands take two words (low word first)
// so a 64-bit address is kept whole.
class FGCTokenStream
{
public:
    static constexpr uint32 EndOfStreamWord = 0x800;
    static constexpr uint32 StructArrayPlaceholder = 0xDEADBABEu;
    static constexpr uint32 MaxOffset = (1u << 20) - 1;

    int32 Num() const { return Tokens.Num(); }
    bool IsEmpty() const { return Tokens.Num() == 0; }
    uint32 operator[](int32 Index) const { return Tokens[Index]; }
    void Empty()
    {
        Tokens.Empty();
        LastTokenIndex = INDEX_NONE;
    }
    void Shrink() { Tokens.Shrink(); }

    // Appends an object token of the given kind at Offset (fatal when Offset needs more than
    // 20 bits).
    void AppendObjectToken(uint32 Offset, FName DebugName, uint32 Kind = GCRT_Object);
    void AppendObjectArrayToken(uint32 Offset, FName DebugName) { AppendObjectToken(Offset, DebugName, GCRT_ArrayObject); }
    // Opens an array-of-structs block; returns the index of its skip-information word.
    int32 BeginStructArrayTokens(uint32 Offset, FName DebugName, uint32 Stride);
    void EndStructArrayTokens(int32 SkipIndex);
    // Fixed-array bracket: emits nothing when Count is 1.
    void BeginFixedArrayTokens(uint32 Offset, FName DebugName, uint32 Stride, uint32 Count);
    void EndFixedArrayTokens(uint32 Count);
    void AppendRawWord(uint32 Word) { Tokens.Add(Word); }
    void AppendPointer(const void* Pointer);
    // Reads the two-word pointer operand that starts at Index.
    void* ReadPointer(int32 Index) const;
    // Replaces the class function of a kind-7 token, or appends one.
    void ReplaceOrAddAddReferencedObjectsCall(ClassAddReferencedObjectsType Function);
    // This stream becomes Other (without its end-of-stream word) followed by this stream.
    void PrependStream(const FGCTokenStream& Other);
    void EmitEndOfStream() { LastTokenIndex = Tokens.Add(EndOfStreamWord); }

    const TArray<uint32>& GetTokens() const { return Tokens; }

private:
    // Adds one to the return count of the last token (not of an operand word after it).
    void IncrementLastReturnCount();

    TArray<uint32> Tokens;
    int32 LastTokenIndex = INDEX_NONE;
};

// ---------------------------------------------------------------------------------------
// UClass

// A native function registered for a class by name.
struct FNativeFunctionLookup
{
    FName Name;
    FNativeFuncPtr Pointer;

    FNativeFunctionLookup(FName InName, FNativeFuncPtr InPointer) : Name(InName), Pointer(InPointer) {}
};

// One replicated element of a property.
struct FRepRecord
{
    UProperty* Property;
    int32 Index;

    FRepRecord(UProperty* InProperty, int32 InIndex) : Property(InProperty), Index(InIndex) {}
};

// An interface implemented by a class.
struct FImplementedInterface
{
    UClass* Class = nullptr;
    int32 PointerOffset = 0;
    bool bImplementedByScript = false;

    FImplementedInterface() = default;
    FImplementedInterface(UClass* InClass, int32 InOffset, bool bInImplementedByScript)
        : Class(InClass), PointerOffset(InOffset), bImplementedByScript(bInImplementedByScript)
    {
    }
};

class UClass : public UStruct
{
public:
    VT_DECLARE_CLASS(UClass, UStruct, CLASS_Intrinsic, CASTCLASS_UClass, "/Script/CoreUObject", "Engine")

    ClassConstructorType ClassConstructor = nullptr;
    ClassAddReferencedObjectsType InstanceReferenceReporter = nullptr;
    uint32 ClassFlags = 0;
    uint64 CastBits = 0;
    int32 UniqueNameCounter = 0;
    UClass* ClassWithin = nullptr;
    UObject* ClassGeneratedBy = nullptr;
    FName ConfigFileName;
    TArray<FRepRecord> ReplicationRecords;
    TArray<UField*> NetFields;
    UObject* ClassDefaultObject = nullptr;
    bool bCooked = false;
    TMap<FName, UFunction*> FunctionsByName;
    TArray<FImplementedInterface> Interfaces;
    FGCTokenStream ReferenceTokens;
    TArray<FNativeFunctionLookup> NativesByName;
    // Reports the interface classes, the functions by name, the within class, the generating
    // object and the class default object (or, when archetype references are ignored, the
    // default object's own references).
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);
    // Configuration name as given at construction; becomes ConfigFileName at registration.
    const TCHAR* ClassConfigName = nullptr;

    // Static-construction form used by registration code. The name is set at registration.
    UClass(EStaticConstructor, FName InName, uint32 InSize, uint32 InClassFlags, uint64 InClassCastFlags,
           const TCHAR* InConfigName, EObjectFlags InFlags, ClassConstructorType InClassConstructor,
           ClassAddReferencedObjectsType InClassAddReferencedObjects);
    explicit UClass(const FObjectInitializer& ObjectInitializer);
    UClass(const FObjectInitializer& ObjectInitializer, UClass* InSuperClass);
    virtual ~UClass() override;

    // After the structure part: the functions by name, class flags, within class, configuration
    // name, generating object, interfaces, the cooked flag and the default object. A loaded
    // class is relinked and gets its default object.
    virtual void Serialize(FArchive& Ar) override;
    virtual void PostLoad() override;
    virtual void FinishDestroy() override;
    virtual void Bind() override;
    // The structure's link, then the class's network fields and replication records.
    virtual void Link(FArchive& Ar, bool bRelinkExistingProperties) override;
    virtual const TCHAR* GetNativePrefix() const override;
    virtual void ReplaceSuperStruct(UStruct* NewSuperStruct) override;
    // Renames the class, then its default object after it (same outer and flags).
    virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0) override;

    // Completes a registration made before the object system ran, then takes over the
    // configuration name and the inheritable flags and cast bits of the super class.
    virtual void CompleteRegistration(UClass* UClassStaticClass, const TCHAR* PackageName, const TCHAR* InName) override;

    // Per-class virtual operations. The base forms do nothing or answer false / null.
    virtual uint8* GetPersistentUberGraphFrame(UObject* Object, UFunction* Function) const;
    virtual void CreatePersistentUberGraphFrame(UObject* Object, bool bCreateOnlyIfEmpty) const;
    virtual void DestroyPersistentUberGraphFrame(UObject* Object) const;
    virtual void PurgeClass(bool bRecompilingOnLoad);
    virtual bool IsFunctionImplementedInScript(FName FunctionName) const;
    virtual bool ContainsProperty(const UProperty* Property) const;
    virtual UObject* FindArchetype(UClass* ArchetypeClass, FName ArchetypeName) const;
    virtual void ConditionalRecompileClass(void* ObjLoaded);
    // Creates the class default object when it is missing and returns it.
    virtual UObject* CreateDefaultObject();
    // Serializes the script properties of Object, this class's default object, against the
    // super class's defaults.
    void SerializeDefaultObject(UObject* Object, FArchive& Ar);

    UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }

    // The class default object, made on first demand.
    UObject* GetDefaultObject(bool bCreateIfNeeded = true)
    {
        if (ClassDefaultObject == nullptr && bCreateIfNeeded)
        {
            CreateDefaultObject();
        }
        return ClassDefaultObject;
    }
    template <class T>
    T* GetDefaultObject()
    {
        return static_cast<T*>(GetDefaultObject(true));
    }

    // "Default__" followed by the class name.
    FName GetDefaultObjectName() const;

    // The ini file of the configuration name: the global file of "Engine", "Game" or
    // "Input", else the generated file of that base name. Fatal for None.
    FString GetConfigName() const;

    bool HasAnyClassFlags(uint32 Flags) const { return (ClassFlags & Flags) != 0; }
    bool HasAllClassFlags(uint32 Flags) const { return (ClassFlags & Flags) == Flags; }
    uint32 GetClassFlags() const { return ClassFlags; }
    bool HasAnyCastFlag(uint64 Flags) const { return (CastBits & Flags) != 0; }
    bool HasAllCastFlags(uint64 Flags) const { return (CastBits & Flags) == Flags; }

    // Appends (name, handler); an existing entry of the same name stays in front of it.
    void AddNativeFunction(const ANSICHAR* InName, FNativeFuncPtr InPointer);
    void AppendNativeByName(const ANSICHAR* InName, FNativeFuncPtr InPointer) { AddNativeFunction(InName, InPointer); }
    // The first native registered under Name, or null.
    FNativeFuncPtr FindNativeByName(FName Name) const;

    void AddFunctionToFunctionMap(UFunction* Function, FName FunctionName);
    // Adds Function under its own name; an entry of that name is replaced.
    void AddFunctionByName(UFunction* Function);
    // False for a class whose layout is smaller than its super class's (one read from a
    // package that was never laid out): no object of it can be built.
    bool HasInstanceLayout() const;
    void RemoveFunctionFromFunctionMap(UFunction* Function, FName FunctionName);
    // A function by name, here or (with supers) on the super chain and implemented interfaces.
    UFunction* FindFunctionByName(FName Name, bool bIncludeSuper = true) const;
    UFunction* LookUpFunction(FName Name, bool bIncludeSuper = true) const { return FindFunctionByName(Name, bIncludeSuper); }

    // True when this class or a super class implements the interface class.
    bool ImplementsInterface(const UClass* SomeInterface) const;
    bool HasInterface(const UClass* SomeInterface) const { return ImplementsInterface(SomeInterface); }

    // Reference token builders used by class set-up code.
    void EmitObjectReference(int32 Offset, FName DebugName, uint32 Kind = GCRT_Object)
    {
        ReferenceTokens.AppendObjectToken(uint32(Offset), DebugName, Kind);
    }
    void EmitObjectArrayReference(int32 Offset, FName DebugName)
    {
        ReferenceTokens.AppendObjectArrayToken(uint32(Offset), DebugName);
    }
    int32 EmitStructArrayBegin(int32 Offset, FName DebugName, int32 Stride)
    {
        return ReferenceTokens.BeginStructArrayTokens(uint32(Offset), DebugName, uint32(Stride));
    }
    void EmitStructArrayEnd(int32 SkipIndex) { ReferenceTokens.EndStructArrayTokens(SkipIndex); }
    void EmitFixedArrayBegin(int32 Offset, FName DebugName, int32 Stride, int32 Count)
    {
        ReferenceTokens.BeginFixedArrayTokens(uint32(Offset), DebugName, uint32(Stride), uint32(Count));
    }
    void EmitFixedArrayEnd(int32 Count) { ReferenceTokens.EndFixedArrayTokens(uint32(Count)); }

    // Assembles the class's reference token stream once (CLASS_ReferenceTokensReady): the
    // super class's stream in front of this class's own tokens (the root class emits the
    // class and outer references of every object), the class's reference function when it
    // has its own, and the end-of-stream token.
    void BuildReferenceTokens();
};

// True when Object lies in (or is the default object of) a class generated from an asset.
bool IsInAssetClass(const UObject* Object);

// ---------------------------------------------------------------------------------------
// Casts by cast bit

template <class T>
concept CHasStaticClassCastFlags = requires { { T::StaticClassCastFlags() } -> std::convertible_to<uint64>; };

namespace VantorCastPrivate
{
template <class To>
FORCEINLINE bool IsOfClass(const UObject* Src)
{
    if constexpr (CHasStaticClassCastFlags<To>)
    {
        if constexpr (To::StaticClassCastFlags() != 0)
        {
            return Src->GetClass()->HasAnyCastFlag(To::StaticClassCastFlags());
        }
        else
        {
            return Src->IsA(To::StaticClass());
        }
    }
    else
    {
        return Src->IsA(To::StaticClass());
    }
}
} // namespace VantorCastPrivate

// The object as To when it is of that kind, else null. Kinds that own a cast bit are tested
// with one test of the class's bits; other kinds walk the class chain.
template <class To, class From>
FORCEINLINE To* Cast(From* Src)
{
    static_assert(std::is_base_of_v<UObject, std::remove_const_t<To>>, "Cast needs an object type");
    if (Src == nullptr)
    {
        return nullptr;
    }
    if (VantorCastPrivate::IsOfClass<std::remove_const_t<To>>(Src))
    {
        return (To*)Src;
    }
    return nullptr;
}

template <class To, class From>
FORCEINLINE const To* Cast(const From* Src)
{
    return Cast<const To>(const_cast<From*>(Src));
}

// Fatal when Src is not null and not of kind To.
template <class To, class From>
To* CastChecked(From* Src)
{
    if (Src == nullptr)
    {
        return nullptr;
    }
    To* Result = Cast<To>(Src);
    if (Result == nullptr)
    {
        VT_FATAL_ERROR(TEXT("Cast of %s to %s failed"), *((const UObject*)Src)->GetFullName(),
                       *To::StaticClass()->GetName());
    }
    return Result;
}
