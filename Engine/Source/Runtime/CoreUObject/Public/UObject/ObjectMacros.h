// The declaration macros of reflected classes.
//
// A reflected class names its family once in its body and once in one source file:
//
//   class UMyThing : public UObject                   // MyThing.h
//   {
//       VT_DECLARE_CLASS(UMyThing, UObject, 0, 0, "/Script/MyModule", "Engine")
//   public:
//       int32 Health = 0;
//       int32 Heal(int32 Amount);
//   };
//
//   VT_IMPLEMENT_CLASS(UMyThing, UObject,              // MyThing.cpp
//       VT_PROPERTY(Health, CPF_Edit)
//       VT_FUNCTION(Heal, 0, "Amount"))
//
// VT_DECLARE_CLASS only declares; every definition (class body, class constructor, builder,
// registration initialisers) comes from VT_IMPLEMENT_CLASS in the source file, where the
// templates of UObject/ReflectionTraits.h are instantiated. Hand-written classes of the
// object system use VT_IMPLEMENT_INTRINSIC_CLASS instead, whose last argument is the set-up
// code run between registration and linking (reference tokens, hooks).
#pragma once

#include "CoreTypes.h"

#include <cstddef>

class FArchive;
class FFrame;
class FName;
class FObjectInitializer;
class FReferenceCollector;
class UClass;
class UObject;
class UPackage;
class FClassDeclarationBuilder;

// Handler of a script-callable native function (same type as declared with the reflection
// types).
typedef void (*FNativeFuncPtr)(UObject* Context, FFrame& Stack, void* Result);
// Internal constructor of a class: builds the object that the initializer designates.
typedef void (*ClassConstructorType)(const FObjectInitializer& ObjectInitializer);
// Reports the references of an object that its reference token stream cannot describe.
typedef void (*ClassAddReferencedObjectsType)(UObject* Object, FReferenceCollector& Collector);

namespace VtReflection
{
// Stops the program: an object was given to `delete`.
[[noreturn]] void RefuseObjectDelete();
// Specialised by VT_REFLECTED_STRUCT / VT_REFLECTED_ENUM; a type without one is no
// property type.
template <class T>
struct TReflectedStruct;
template <class T>
struct TReflectedEnum;
} // namespace VtReflection

// Marker of the in-place construction of an object in memory that the object allocator
// gave (class-scope placement new hides the global one for reflected classes).
enum EInternal
{
    EC_InternalUseOnlyConstructor = 0
};

// Property flags (64 bits).
enum EPropertyFlags : uint64
{
    CPF_None = 0,
    CPF_Edit = 0x0000000000000001ull,
    CPF_ConstParm = 0x0000000000000002ull,
    CPF_BlueprintVisible = 0x0000000000000004ull,
    CPF_ExportObject = 0x0000000000000008ull,
    CPF_BlueprintReadOnly = 0x0000000000000010ull,
    CPF_Net = 0x0000000000000020ull,
    CPF_EditFixedSize = 0x0000000000000040ull,
    CPF_Parm = 0x0000000000000080ull,
    CPF_OutParm = 0x0000000000000100ull,
    CPF_ZeroConstructor = 0x0000000000000200ull,
    CPF_ReturnParm = 0x0000000000000400ull,
    CPF_DisableEditOnTemplate = 0x0000000000000800ull,
    CPF_Transient = 0x0000000000002000ull,
    CPF_Config = 0x0000000000004000ull,
    CPF_Localized = 0x0000000000008000ull,
    CPF_DisableEditOnInstance = 0x0000000000010000ull,
    CPF_EditConst = 0x0000000000020000ull,
    CPF_GlobalConfig = 0x0000000000040000ull,
    CPF_InstancedReference = 0x0000000000080000ull,
    CPF_DuplicateTransient = 0x0000000000200000ull,
    CPF_SubobjectReference = 0x0000000000400000ull,
    CPF_SaveGame = 0x0000000001000000ull,
    CPF_NoClear = 0x0000000002000000ull,
    CPF_ReferenceParm = 0x0000000008000000ull,
    CPF_BlueprintAssignable = 0x0000000010000000ull,
    CPF_Deprecated = 0x0000000020000000ull,
    CPF_IsPlainOldData = 0x0000000040000000ull,
    CPF_RepSkip = 0x0000000080000000ull,
    CPF_RepNotify = 0x0000000100000000ull,
    CPF_Interp = 0x0000000200000000ull,
    CPF_NonTransactional = 0x0000000400000000ull,
    CPF_EditorOnly = 0x0000000800000000ull,
    CPF_NoDestructor = 0x0000001000000000ull,
    CPF_RepRetry = 0x0000002000000000ull,
    CPF_AutoWeak = 0x0000004000000000ull,
    CPF_ContainsInstancedReference = 0x0000008000000000ull,
    CPF_AssetRegistrySearchable = 0x0000010000000000ull,
    CPF_SimpleDisplay = 0x0000020000000000ull,
    CPF_AdvancedDisplay = 0x0000040000000000ull,
    CPF_Protected = 0x0000080000000000ull,
    CPF_BlueprintCallable = 0x0000100000000000ull,
    CPF_BlueprintAuthorityOnly = 0x0000200000000000ull,
    CPF_TextExportTransient = 0x0000400000000000ull,
    CPF_NonPIEDuplicateTransient = 0x0000800000000000ull,
    CPF_ExposeOnSpawn = 0x0001000000000000ull,
    CPF_PersistentInstance = 0x0002000000000000ull,
};

// Byte offset of a data member, for token streams and property declarations. Reflected
// classes are not standard-layout (they have virtual functions), which offsetof accepts
// for classes without virtual bases; a member of a virtual base or a bit-field does not
// compile.
#define VT_MEMBER_OFFSET(Type, Member)                                                  \
    ([]() constexpr -> int32 {                                                          \
        _Pragma("GCC diagnostic push")                                                  \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                        \
        return int32(offsetof(Type, Member));                                           \
        _Pragma("GCC diagnostic pop")                                                   \
    }())

// Declares the family of a reflected class inside its body. Flags are the class's own
// class flags (the native bit is added at construction) and its cast bit (0 when it owns
// none). Package and configuration name are narrow literals ("/Script/Module", "Engine").
// Leaves the body at public access.
#define VT_DECLARE_CLASS(TClass, TSuperClass, TStaticFlags, TStaticCastFlags, TPackage, TConfigName) \
public:                                                                                     \
    typedef TSuperClass Super;                                                              \
    typedef TClass ThisClass;                                                               \
    static constexpr uint32 StaticClassFlags() { return uint32(TStaticFlags); }             \
    static constexpr uint64 StaticClassCastFlags() { return uint64(TStaticCastFlags); }     \
    static constexpr const TCHAR* StaticPackage() { return TEXT(TPackage); }                \
    static constexpr const TCHAR* StaticConfigName() { return TEXT(TConfigName); }          \
    /* The class object, made on first call under PackageName. */                           \
    static UClass* GetPrivateStaticClass(const TCHAR* PackageName);                         \
    static UClass* StaticClass() { return GetPrivateStaticClass(StaticPackage()); }         \
    /* Registers the class's script-callable natives by name. */                            \
    static void StaticRegisterNatives();                                                    \
    /* The builder: registers, sets up and links the class once; returns it. */             \
    static UClass* StaticBuildClass();                                                      \
    /* Constructs the object that the initializer designates. */                            \
    static void StaticClassConstructor(const FObjectInitializer& ObjectInitializer);        \
    /* Lists the reflected properties and functions (empty for intrinsic classes). */       \
    static void StaticDeclareMembers(FClassDeclarationBuilder& Builder);                    \
    /* Memory with base fields set for a new object of this class under Outer. */           \
    static void* operator new(size_t Size, UObject* Outer, FName Name, uint32 Flags);       \
    static void* operator new(size_t, EInternal* Memory) { return Memory; }                 \
    static void operator delete(void*, EInternal*) {}                                       \
    static void operator delete(void*, UObject*, FName, uint32) {}                          \
    /* Objects are destroyed by the object system, never deleted. */                       \
    static void operator delete(void*) { ::VtReflection::RefuseObjectDelete(); }

// Generated form: the class's members are listed as VT_PROPERTY / VT_FUNCTION entries after
// the within class. Its builder runs the super class's builder and the package builder,
// registers the class, adds the constructed flag and records the declarations.
#define VT_IMPLEMENT_CLASS(TClass, TWithinClass, ...)                                       \
    VT_IMPLEMENT_CLASS_FAMILY(TClass, TWithinClass, ::VtReflection::ChecksumOfText(#TClass "(" #__VA_ARGS__ ")")) \
    static_assert((TClass::StaticClassFlags() & 0x10000000u) == 0,                          \
                  "intrinsic classes use VT_IMPLEMENT_INTRINSIC_CLASS");                    \
    void TClass::StaticDeclareMembers(FClassDeclarationBuilder& Builder)                    \
    {                                                                                       \
        using ReflectedType [[maybe_unused]] = TClass;                                                    \
        (void)Builder;                                                                      \
        __VA_ARGS__                                                                         \
    }                                                                                       \
    UClass* TClass::StaticBuildClass()                                                      \
    {                                                                                       \
        return ::VtReflection::BuildGeneratedClass<TClass>(VtBuiltClass_##TClass);         \
    }

// Hand-written form of the object system's own classes (class flags must hold the intrinsic
// flag 0x10000000). The trailing statements run with `Class` (the class object) between
// registration and linking.
#define VT_IMPLEMENT_INTRINSIC_CLASS(TClass, TWithinClass, ...)                             \
    VT_IMPLEMENT_CLASS_FAMILY(TClass, TWithinClass, 0u)                                     \
    static_assert((TClass::StaticClassFlags() & 0x10000000u) != 0,                          \
                  "an intrinsic class carries the intrinsic class flag");                   \
    void TClass::StaticDeclareMembers(FClassDeclarationBuilder&) {}                          \
    static void VtIntrinsicSetup_##TClass(UClass* Class)                                    \
    {                                                                                       \
        (void)Class;                                                                        \
        __VA_ARGS__                                                                         \
    }                                                                                       \
    UClass* TClass::StaticBuildClass()                                                      \
    {                                                                                       \
        return ::VtReflection::BuildIntrinsicClass<TClass>(VtBuiltClass_##TClass, &VtIntrinsicSetup_##TClass); \
    }

// A reflected property: its kind, size and type links come from the member's C++ type.
#define VT_PROPERTY(Member, Flags)                                                          \
    Builder.AddProperty(::VtReflection::MakePropertyDeclaration<decltype(ReflectedType::Member)>( \
        #Member, VT_MEMBER_OFFSET(ReflectedType, Member), uint64(Flags)));

// A script-callable function: parameters and return value come from the member function
// (or static function of a library class); optional narrow literals name the parameters
// (all of them or none). Its thunk calls the function itself.
#define VT_FUNCTION(Function, Flags, ...)                                                   \
    Builder.AddFunction(::VtReflection::TFunctionDeclarationFor<ReflectedType, &ReflectedType::Function, \
                                                                ::VtReflection::NoValidation>::Make( \
        #Function, uint32(Flags), ::VtReflection::ParameterNames(__VA_ARGS__)));

// A remote procedure or native event registered as Function whose body is the member
// Function_Implementation (virtual where derived classes override it). The member named
// Function itself is the class's sending entry and is not reflected.
#define VT_NET_FUNCTION(Function, Flags, ...)                                               \
    Builder.AddFunction(::VtReflection::TFunctionDeclarationFor<ReflectedType, &ReflectedType::Function##_Implementation, \
                                                                ::VtReflection::NoValidation>::Make( \
        #Function, uint32(Flags), ::VtReflection::ParameterNames(__VA_ARGS__)));

// A validated remote procedure (function flag 0x80000000): its thunk first calls
// Function_Validate (bool, same parameters) and, when it answers false, sets
// RpcValidationFailure to "Function_Validate" and skips the body Function_Implementation.
#define VT_VALIDATED_FUNCTION(Function, Flags, ...)                                         \
    static_assert(::VtReflection::ValidationMatches<&ReflectedType::Function##_Validate,      \
                                                    &ReflectedType::Function##_Implementation>(), \
                  #Function "_Validate must return bool and take the parameters of " #Function "_Implementation"); \
    Builder.AddFunction(::VtReflection::TFunctionDeclarationFor<ReflectedType, &ReflectedType::Function##_Implementation, \
                                                                &ReflectedType::Function##_Validate>::Make( \
        #Function, uint32(Flags), ::VtReflection::ParameterNames(__VA_ARGS__), TEXT(#Function "_Validate")));

// Makes a structure usable as a property or parameter type, under its name without the
// prefix ("FKey" is "Key"). At global scope, after the structure's definition.
#define VT_REFLECTED_STRUCT(TStruct)                                                        \
    template <>                                                                             \
    struct VtReflection::TReflectedStruct<TStruct>                                          \
    {                                                                                       \
        static constexpr const TCHAR* Name = TEXT(#TStruct) + 1;                            \
    };

// Makes a one-byte enumeration usable as a property or parameter type, under its own name.
// At global scope, after the enumeration's definition.
#define VT_REFLECTED_ENUM(TEnum)                                                            \
    template <>                                                                             \
    struct VtReflection::TReflectedEnum<TEnum>                                              \
    {                                                                                       \
        static constexpr const TCHAR* Name = TEXT(#TEnum);                                  \
    };

// Shared part of both forms: caches, class body, class constructor, natives, placement
// allocation and the two static registrations.
#define VT_IMPLEMENT_CLASS_FAMILY(TClass, TWithinClass, TChecksum)                          \
    static UClass* VtClassCache_##TClass = nullptr;                                         \
    static UClass* VtBuiltClass_##TClass = nullptr;                                         \
    UClass* TClass::GetPrivateStaticClass(const TCHAR* PackageName)                         \
    {                                                                                       \
        if (VtClassCache_##TClass == nullptr)                                               \
        {                                                                                   \
            ::VtReflection::MakeClassOf<TClass, TWithinClass>(PackageName, TEXT(#TClass) + 1, VtClassCache_##TClass); \
        }                                                                                   \
        return VtClassCache_##TClass;                                                       \
    }                                                                                       \
    void TClass::StaticClassConstructor(const FObjectInitializer& ObjectInitializer)        \
    {                                                                                       \
        ::VtReflection::ConstructFromInitializer<TClass>(ObjectInitializer);                \
    }                                                                                       \
    void TClass::StaticRegisterNatives()                                                    \
    {                                                                                       \
        ::VtReflection::RegisterDeclaredNatives<TClass>();                                  \
    }                                                                                       \
    void* TClass::operator new(size_t, UObject* Outer, FName Name, uint32 Flags)            \
    {                                                                                       \
        return ::VtReflection::AllocateForClass(TClass::StaticClass(), Outer, Name, Flags); \
    }                                                                                       \
    UClass* BuildReflectedClass_##TClass() { return TClass::StaticBuildClass(); }           \
    static constinit ::VtReflection::TClassRegistrationRecord<TClass> VtRecord_##TClass{sizeof(TClass), TChecksum}; \
    static ::VtReflection::FCompiledInClassRegistrant VtRegistrant_##TClass(               \
        &VtRecord_##TClass, TEXT(#TClass), sizeof(TClass), TChecksum, &BuildReflectedClass_##TClass);
