// The templates behind VT_IMPLEMENT_CLASS: property kinds chosen from C++ types, parameter
// block layouts and native thunks deduced from member (or static) functions, and the class
// body and builders instantiated per class. Include this header in the source file that implements
// a reflected class; class headers only need UObject/ObjectMacros.h.
//
// The property and function declarations recorded here are the input of property creation:
// a class builder stores them on its class (FindClassDeclarations) and the property kinds
// turn them into property objects.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Stack.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

// The property kinds a declaration can have; each names the property class that describes it.
enum class EPropertyKind : uint8
{
    Int8,
    Byte,
    Int16,
    Int,
    Int64,
    UInt16,
    UInt32,
    UInt64,
    Float,
    Double,
    Bool,
    Name,
    Str,
    Text,
    Object,
    WeakObject,
    Class,
    Array,
    Struct,
};

// What a C++ type stores, shared by every property and parameter of that type.
struct FPropertyType
{
    EPropertyKind Kind;
    // Registered name of the property class ("IntProperty").
    const TCHAR* PropertyClassName;
    uint32 ElementSize;
    uint32 Alignment;
    // Object kinds: the class of the referenced objects; class kind: UClass.
    UClass* (*GetPropertyClass)();
    // Class kind: the class the referenced classes derive from.
    UClass* (*GetMetaClass)();
    // Struct kind: the reflected structure's name; byte kind with an enumeration: its name.
    const TCHAR* StructName;
    const TCHAR* EnumName;
    // Array kind: the element type.
    const FPropertyType* Inner;
    // Default-constructs / destroys one value in place.
    void (*ConstructValue)(void* Address);
    void (*DestroyValue)(void* Address);
};

// One reflected data member of a class.
struct FPropertyDeclaration
{
    const ANSICHAR* Name;
    // Byte offset of element 0 in the object.
    int32 Offset;
    uint64 PropertyFlags;
    // Elements of a fixed-size C array; 1 otherwise.
    int32 ArrayDim;
    const FPropertyType* Type;
};

// One parameter (or the return value) of a reflected function, placed in its parameter block.
struct FParameterDeclaration
{
    const ANSICHAR* Name;
    int32 Offset;
    // CPF_Parm, plus CPF_OutParm | CPF_ReferenceParm for non-const references, CPF_ConstParm
    // for const references, CPF_OutParm | CPF_ReturnParm for the return value.
    uint64 PropertyFlags;
    const FPropertyType* Type;
};

// Reads the arguments from a parameter block, calls the member function on Object and
// writes the return value into the block.
typedef void (*FNativeInvokerPtr)(UObject* Object, void* ParameterBlock);

// One script-callable function: parameters in declaration order, then the return value.
struct FFunctionDeclaration
{
    const ANSICHAR* Name = nullptr;
    // The flags given, plus the native function flag 0x400.
    uint32 FunctionFlags = 0;
    TArray<FParameterDeclaration> Parameters;
    // Bytes from the block start to the end of the last parameter (return value included).
    int32 ParameterBlockSize = 0;
    // Alignment the block needs.
    int32 ParameterBlockAlignment = 1;
    // Offset of the return value; 0xFFFF when the function returns nothing.
    uint16 ReturnValueOffset = 0xFFFF;
    // The thunk registered under Name.
    FNativeFuncPtr NativeHandler = nullptr;
    FNativeInvokerPtr Invoke = nullptr;
    // Validated remote procedures: "<Name>_Validate", the failure text set when the
    // validation member refuses a call; null otherwise.
    const TCHAR* ValidationFailure = nullptr;

    // Constructs every parameter value of a block of ParameterBlockSize bytes.
    void InitializeParameterBlock(void* Block) const;
    // Destroys every parameter value of the block.
    void DestroyParameterBlock(void* Block) const;
    const FParameterDeclaration* FindParameter(const ANSICHAR* ParameterName) const;
};

// The reflected members of one class, in table order.
struct FClassDeclarations
{
    TArray<FPropertyDeclaration> Properties;
    TArray<const FFunctionDeclaration*> Functions;

    const FPropertyDeclaration* FindProperty(const ANSICHAR* PropertyName) const;
    const FFunctionDeclaration* FindFunction(const ANSICHAR* FunctionName) const;
};

// Collects a class's VT_PROPERTY / VT_FUNCTION entries.
class FClassDeclarationBuilder
{
public:
    explicit FClassDeclarationBuilder(FClassDeclarations& InOut) : Out(InOut) {}
    void AddProperty(const FPropertyDeclaration& Declaration) { Out.Properties.Add(Declaration); }
    void AddFunction(const FFunctionDeclaration* Declaration) { Out.Functions.Add(Declaration); }

private:
    FClassDeclarations& Out;
};

// The declarations its builder recorded for Class; null before the builder ran or for an
// intrinsic class.
const FClassDeclarations* FindClassDeclarations(const UClass* Class);

namespace VtReflection
{
// A fixed 32-bit checksum of a declaration's text (FNV-1a), never 0.
constexpr uint32 ChecksumOfText(const char* Text)
{
    uint32 Hash = 2166136261u;
    for (; *Text; ++Text)
    {
        Hash = (Hash ^ uint8(*Text)) * 16777619u;
    }
    return Hash == 0 ? 1u : Hash;
}

template <class T>
inline constexpr bool TAlwaysFalse = false;

template <class T>
void ConstructValueOf(void* Address)
{
    ::new (Address) T();
}
template <class T>
void DestroyValueOf(void* Address)
{
    static_cast<T*>(Address)->~T();
}

template <class T>
constexpr FPropertyType MakeScalarType(EPropertyKind Kind, const TCHAR* ClassName)
{
    return FPropertyType{Kind, ClassName, uint32(sizeof(T)), uint32(alignof(T)), nullptr, nullptr, nullptr, nullptr,
                         nullptr, &ConstructValueOf<T>, &DestroyValueOf<T>};
}

inline UClass* ClassOfClasses() { return UClass::StaticClass(); }
inline UClass* ClassOfObjects() { return UObject::StaticClass(); }

// The reflected type of T; the primary template rejects every type without a property kind.
template <class T, class Enable = void>
struct TPropertyTypeOf
{
    static_assert(TAlwaysFalse<T>,
                  "this type has no reflected property kind: use an integer, float, double, bool, FName, "
                  "FString, FText, a pointer to a reflected class, TWeakObjectPtr, TArray of one of these, "
                  "a structure declared with VT_REFLECTED_STRUCT or an enumeration declared with VT_REFLECTED_ENUM");
};

#define VT_SCALAR_PROPERTY_TYPE(CppType, KindName, ClassName)                                              \
    template <>                                                                                            \
    struct TPropertyTypeOf<CppType>                                                                        \
    {                                                                                                      \
        static constexpr FPropertyType Type = MakeScalarType<CppType>(EPropertyKind::KindName, TEXT(ClassName)); \
    };

VT_SCALAR_PROPERTY_TYPE(int8, Int8, "Int8Property")
VT_SCALAR_PROPERTY_TYPE(uint8, Byte, "ByteProperty")
VT_SCALAR_PROPERTY_TYPE(int16, Int16, "Int16Property")
VT_SCALAR_PROPERTY_TYPE(int32, Int, "IntProperty")
VT_SCALAR_PROPERTY_TYPE(int64, Int64, "Int64Property")
VT_SCALAR_PROPERTY_TYPE(uint16, UInt16, "UInt16Property")
VT_SCALAR_PROPERTY_TYPE(uint32, UInt32, "UInt32Property")
VT_SCALAR_PROPERTY_TYPE(uint64, UInt64, "UInt64Property")
VT_SCALAR_PROPERTY_TYPE(float, Float, "FloatProperty")
VT_SCALAR_PROPERTY_TYPE(double, Double, "DoubleProperty")
VT_SCALAR_PROPERTY_TYPE(bool, Bool, "BoolProperty")
VT_SCALAR_PROPERTY_TYPE(FName, Name, "NameProperty")
VT_SCALAR_PROPERTY_TYPE(FString, Str, "StrProperty")
VT_SCALAR_PROPERTY_TYPE(FText, Text, "TextProperty")

#undef VT_SCALAR_PROPERTY_TYPE

// UClass*: a class reference whose meta class is UObject.
template <>
struct TPropertyTypeOf<UClass*>
{
    static constexpr FPropertyType Type{EPropertyKind::Class, TEXT("ClassProperty"), uint32(sizeof(UClass*)),
                                        uint32(alignof(UClass*)), &ClassOfClasses, &ClassOfObjects, nullptr, nullptr,
                                        nullptr, &ConstructValueOf<UClass*>, &DestroyValueOf<UClass*>};
};

// Pointers to other reflected classes: object references.
template <class T>
struct TPropertyTypeOf<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, UClass>>>
{
    static_assert(std::is_base_of_v<UObject, std::remove_cv_t<T>>,
                  "a reflected pointer property must point at a reflected class (derived from UObject)");
    static constexpr FPropertyType Type{EPropertyKind::Object, TEXT("ObjectProperty"), uint32(sizeof(T*)),
                                        uint32(alignof(T*)), &std::remove_cv_t<T>::StaticClass, nullptr, nullptr,
                                        nullptr, nullptr, &ConstructValueOf<T*>, &DestroyValueOf<T*>};
};

template <class T>
struct TPropertyTypeOf<TWeakObjectPtr<T>>
{
    static_assert(std::is_base_of_v<UObject, T>, "a weak object property must point at a reflected class");
    static constexpr FPropertyType Type{EPropertyKind::WeakObject, TEXT("WeakObjectProperty"),
                                        uint32(sizeof(TWeakObjectPtr<T>)), uint32(alignof(TWeakObjectPtr<T>)),
                                        &T::StaticClass, nullptr, nullptr, nullptr, nullptr,
                                        &ConstructValueOf<TWeakObjectPtr<T>>, &DestroyValueOf<TWeakObjectPtr<T>>};
};

template <class T>
struct TIsTArray : std::false_type
{
};
template <class T, class A>
struct TIsTArray<TArray<T, A>> : std::true_type
{
};

template <class T>
struct TPropertyTypeOf<TArray<T>>
{
    static_assert(!TIsTArray<T>::value, "an array property cannot hold arrays");
    static constexpr FPropertyType Type{EPropertyKind::Array, TEXT("ArrayProperty"), uint32(sizeof(TArray<T>)),
                                        uint32(alignof(TArray<T>)), nullptr, nullptr, nullptr, nullptr,
                                        &TPropertyTypeOf<T>::Type, &ConstructValueOf<TArray<T>>,
                                        &DestroyValueOf<TArray<T>>};
};

// Structures declared with VT_REFLECTED_STRUCT.
template <class T>
struct TPropertyTypeOf<T, std::enable_if_t<std::is_class_v<T> && sizeof(TReflectedStruct<T>) != 0>>
{
    static constexpr FPropertyType Type{EPropertyKind::Struct, TEXT("StructProperty"), uint32(sizeof(T)),
                                        uint32(alignof(T)), nullptr, nullptr, TReflectedStruct<T>::Name, nullptr,
                                        nullptr, &ConstructValueOf<T>, &DestroyValueOf<T>};
};

// Enumerations declared with VT_REFLECTED_ENUM: a byte property linked to the enumeration.
template <class T>
struct TPropertyTypeOf<T, std::enable_if_t<std::is_enum_v<T> && sizeof(TReflectedEnum<T>) != 0>>
{
    static_assert(sizeof(T) == 1, "a reflected enumeration property is stored in one byte (use : uint8)");
    static constexpr FPropertyType Type{EPropertyKind::Byte, TEXT("ByteProperty"), 1u, 1u, nullptr, nullptr, nullptr,
                                        TReflectedEnum<T>::Name, nullptr, &ConstructValueOf<T>, &DestroyValueOf<T>};
};

// Element type and count of a member's declared type (fixed-size arrays count their elements).
template <class T>
struct TMemberShape
{
    typedef T Element;
    static constexpr int32 Dim = 1;
};
template <class T, size_t N>
struct TMemberShape<T[N]>
{
    static_assert(!std::is_array_v<T>, "a reflected property has at most one array dimension");
    typedef T Element;
    static constexpr int32 Dim = int32(N);
};

template <class TMember>
FPropertyDeclaration MakePropertyDeclaration(const ANSICHAR* Name, int32 Offset, uint64 Flags)
{
    typedef TMemberShape<TMember> Shape;
    static_assert(!std::is_reference_v<TMember>, "a reflected property cannot be a reference");
    static_assert(!std::is_const_v<typename Shape::Element>, "a reflected property cannot be const");
    return FPropertyDeclaration{Name, Offset, Flags, Shape::Dim, &TPropertyTypeOf<typename Shape::Element>::Type};
}

// ---- functions ----

template <class T>
constexpr uint64 ParameterFlagsOf()
{
    if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>)
    {
        return CPF_Parm | CPF_OutParm | CPF_ReferenceParm;
    }
    else if constexpr (std::is_lvalue_reference_v<T>)
    {
        return CPF_Parm | CPF_ConstParm;
    }
    else
    {
        static_assert(!std::is_rvalue_reference_v<T>, "a script-callable function cannot take rvalue references");
        return CPF_Parm;
    }
}

template <class T>
using TParameterValue = std::remove_cv_t<std::remove_reference_t<T>>;

template <class TFunc>
struct TMemberFunctionTraits;
template <class C, class R, class... A>
struct TMemberFunctionTraits<R (C::*)(A...)>
{
    typedef C Class;
    typedef R Return;
    typedef std::tuple<A...> Arguments;
};
template <class C, class R, class... A>
struct TMemberFunctionTraits<R (C::*)(A...) const>
{
    typedef C Class;
    typedef R Return;
    typedef std::tuple<A...> Arguments;
};

// Names given to VT_FUNCTION for the parameters (none, or one per parameter).
template <size_t N>
struct TParameterNames
{
    const ANSICHAR* Names[N == 0 ? 1 : N];
    static constexpr size_t Num = N;
};
template <class... T>
constexpr TParameterNames<sizeof...(T)> ParameterNames(T... Names)
{
    static_assert((std::is_convertible_v<T, const ANSICHAR*> && ...), "parameter names are narrow string literals");
    return TParameterNames<sizeof...(T)>{{Names...}};
}

// Fills the layout fields of a declaration: parameters in order, each at the next offset
// its alignment allows, then the return value. Names is null for "Param0", "Param1", ...
void LayOutParameterBlock(FFunctionDeclaration& Declaration, const ANSICHAR* const* Names);

// ---- native thunks ----
//
// Every declared function gets one thunk, instantiated from its C++ signature. A thunk reads
// the parameters in declaration order from the frame (each read tests whether the frame
// runs bytecode), steps past the end-of-parameters token, calls the body and writes the
// result by kind. A value parameter is read into a temporary of its own type; a non-const
// reference (an out parameter) binds straight to the caller's storage, so the body writes
// there and nothing is copied back.

// The temporary of a value parameter, value-initialised before it is read (0, null, the
// none name, empty strings and arrays, default-constructed structures).
template <class T>
struct TThunkTemporary
{
    T Value{};

    void* Storage() { return &Value; }
    T& Get() { return Value; }
};

// A bool travels through a zeroed 32-bit integer: a bool property copies only the bits of
// its field mask, and any non-zero value reads as true.
template <>
struct TThunkTemporary<bool>
{
    uint32 Value = 0;

    void* Storage() { return &Value; }
    bool Get() const { return Value != 0; }
};

// A reference parameter: the address of the caller's storage. Damaged bytecode may pass an
// expression that names no storage; the body then works on a default value of its own
// instead of through a null reference.
template <class T>
struct TThunkReference
{
    T* Address = nullptr;
    alignas(T) unsigned char Fallback[sizeof(T)];
    bool bFallback = false;

    TThunkReference() = default;
    TThunkReference(const TThunkReference&) = delete;
    TThunkReference& operator=(const TThunkReference&) = delete;
    ~TThunkReference()
    {
        if (bFallback)
        {
            Address->~T();
        }
    }

    T& Get() { return *Address; }
};

template <class A>
struct TThunkSlotOf
{
    typedef TThunkTemporary<TParameterValue<A>> Type;
};
template <class A>
    requires(std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
struct TThunkSlotOf<A>
{
    typedef TThunkReference<std::remove_reference_t<A>> Type;
};
template <class A>
using TThunkSlot = typename TThunkSlotOf<A>::Type;

template <class T>
FORCEINLINE void ReadThunkParameter(FFrame& Stack, TThunkTemporary<T>& Slot)
{
    Stack.StepParamValue(Slot.Storage());
}

template <class T>
FORCEINLINE void ReadThunkParameter(FFrame& Stack, TThunkReference<T>& Slot)
{
    Slot.Address = static_cast<T*>(Stack.StepParamRef());
    if (Slot.Address == nullptr)
    {
        Slot.Address = ::new (static_cast<void*>(Slot.Fallback)) T();
        Slot.bFallback = true;
    }
}

template <class T>
struct TIsMovedResult : std::false_type
{
};
template <>
struct TIsMovedResult<FString> : std::true_type
{
};
template <class T, class A>
struct TIsMovedResult<TArray<T, A>> : std::true_type
{
};

// Writes a body's result to the result storage by kind: a bool as one byte 0 or 1; strings
// and arrays by move (the storage releases its old buffer and takes the returned one);
// everything else by copy assignment.
template <class R>
FORCEINLINE void WriteThunkResult(void* Result, R& Value)
{
    if constexpr (std::is_same_v<R, bool>)
    {
        *static_cast<uint8*>(Result) = Value ? 1 : 0;
    }
    else if constexpr (TIsMovedResult<R>::value)
    {
        *static_cast<R*>(Result) = static_cast<R&&>(Value);
    }
    else
    {
        *static_cast<R*>(Result) = Value;
    }
}

// The member or static function a declaration calls, with its validation member when the
// function is a validated remote procedure (NoValidation otherwise).
struct FNoValidation
{
};
inline constexpr FNoValidation NoValidation{};

template <class TOwner, auto Function, auto Validate, class TFunc = decltype(Function)>
struct TFunctionDeclarationFor;

template <class TOwner, auto Function, auto Validate, class C, bool bStatic, class R, class... A>
struct TFunctionDeclarationOfImpl
{
    static_assert(std::is_base_of_v<UObject, C>, "script-callable functions belong to reflected classes");
    static_assert(std::is_void_v<R> || !std::is_reference_v<R>, "a script-callable function returns by value");

    static constexpr size_t NumArgs = sizeof...(A);
    static constexpr bool bValidated = !std::is_same_v<std::remove_cv_t<decltype(Validate)>, FNoValidation>;
    typedef std::remove_cv_t<R> FResult;

    static FFunctionDeclaration& Storage()
    {
        static FFunctionDeclaration Declaration;
        return Declaration;
    }

    template <size_t NumNames>
    static const FFunctionDeclaration* Make(const ANSICHAR* Name, uint32 Flags, const TParameterNames<NumNames>& Names,
                                            const TCHAR* ValidationFailure = nullptr)
    {
        static_assert(NumNames == 0 || NumNames == NumArgs, "name every parameter of the function, or none");
        static_assert(NumNames != 0 || NumArgs <= 16, "name the parameters of functions with more than 16");
        FFunctionDeclaration& Declaration = Storage();
        if (Declaration.Name == nullptr)
        {
            Declaration.Name = Name;
            Declaration.FunctionFlags = Flags | 0x400u | (bStatic ? 0x2000u : 0u) | (bValidated ? 0x80000000u : 0u);
            Declaration.ValidationFailure = ValidationFailure;
            (Declaration.Parameters.Add(FParameterDeclaration{
                 nullptr, 0, ParameterFlagsOf<A>(), &TPropertyTypeOf<TParameterValue<A>>::Type}),
             ...);
            if constexpr (!std::is_void_v<R>)
            {
                Declaration.Parameters.Add(FParameterDeclaration{"ReturnValue", 0,
                                                                 CPF_Parm | CPF_OutParm | CPF_ReturnParm,
                                                                 &TPropertyTypeOf<FResult>::Type});
            }
            Declaration.NativeHandler = &Exec;
            Declaration.Invoke = &Invoke;
            LayOutParameterBlock(Declaration, NumNames == 0 ? nullptr : Names.Names);
        }
        return &Declaration;
    }

    // Calls the body (or, for a validated procedure, the validation member and then the body
    // only when it passes) with the given arguments; writes the result to Result when the
    // body ran and Result is not null.
    template <class... TArgs>
    FORCEINLINE static void CallBody(UObject* Context, void* Result, TArgs&&... Args)
    {
        C* Self = static_cast<C*>(Context);
        (void)Self;
        if constexpr (bValidated)
        {
            if (!(Self->*Validate)(Args...))
            {
                RpcValidationFailure::Set(Storage().ValidationFailure);
                return;
            }
        }
        if constexpr (std::is_void_v<R>)
        {
            (void)Result;
            if constexpr (bStatic)
            {
                Function(static_cast<TArgs&&>(Args)...);
            }
            else
            {
                (Self->*Function)(static_cast<TArgs&&>(Args)...);
            }
        }
        else
        {
            FResult Value = [&]() -> FResult {
                if constexpr (bStatic)
                {
                    return Function(static_cast<TArgs&&>(Args)...);
                }
                else
                {
                    return (Self->*Function)(static_cast<TArgs&&>(Args)...);
                }
            }();
            if (Result != nullptr)
            {
                WriteThunkResult(Result, Value);
            }
        }
    }

    template <size_t... I>
    FORCEINLINE static void ExecWith(UObject* Context, FFrame& Stack, void* Result, std::index_sequence<I...>)
    {
        std::tuple<TThunkSlot<A>...> Slots;
        // A comma fold runs the reads strictly in declaration order.
        (ReadThunkParameter(Stack, std::get<I>(Slots)), ...);
        Stack.FinishParams();
        CallBody(Context, Result, std::get<I>(Slots).Get()...);
        (void)Slots;
    }

    // The native thunk: reads the parameters from the frame, calls the body, writes the result.
    static void Exec(UObject* Context, FFrame& Stack, void* Result)
    {
        ExecWith(Context, Stack, Result, std::index_sequence_for<A...>());
    }

    template <size_t I>
    static TParameterValue<std::tuple_element_t<I, std::tuple<A...>>>& Argument(uint8* Block)
    {
        return *reinterpret_cast<TParameterValue<std::tuple_element_t<I, std::tuple<A...>>>*>(
            Block + Storage().Parameters[int32(I)].Offset);
    }

    template <size_t... I>
    static void InvokeWith(UObject* Object, uint8* Block, std::index_sequence<I...>)
    {
        void* Result = std::is_void_v<R> ? nullptr : Block + Storage().ReturnValueOffset;
        CallBody(Object, Result, Argument<I>(Block)...);
    }

    // Calls the body with the arguments of a block holding constructed values
    // (InitializeParameterBlock); the result lands in the block's return slot.
    static void Invoke(UObject* Object, void* ParameterBlock)
    {
        InvokeWith(Object, static_cast<uint8*>(ParameterBlock), std::index_sequence_for<A...>());
    }
};

template <class TOwner, auto Function, auto Validate, class C, class R, class... A>
struct TFunctionDeclarationFor<TOwner, Function, Validate, R (C::*)(A...)>
    : TFunctionDeclarationOfImpl<TOwner, Function, Validate, C, false, R, A...>
{
    static_assert(std::is_base_of_v<C, TOwner>, "the function must be a member of the declaring class");
};
template <class TOwner, auto Function, auto Validate, class C, class R, class... A>
struct TFunctionDeclarationFor<TOwner, Function, Validate, R (C::*)(A...) const>
    : TFunctionDeclarationOfImpl<TOwner, Function, Validate, C, false, R, A...>
{
    static_assert(std::is_base_of_v<C, TOwner>, "the function must be a member of the declaring class");
};
// Static functions of library classes: the context object is ignored.
template <class TOwner, auto Function, auto Validate, class R, class... A>
struct TFunctionDeclarationFor<TOwner, Function, Validate, R (*)(A...)>
    : TFunctionDeclarationOfImpl<TOwner, Function, Validate, TOwner, true, R, A...>
{
    static_assert(!TFunctionDeclarationOfImpl<TOwner, Function, Validate, TOwner, true, R, A...>::bValidated,
                  "a static function has no validation member");
};

// The member-function form without an owner (older spelling; the owner is the member's class).
template <auto Function, class TFunc = decltype(Function)>
struct TFunctionDeclarationOf;
template <auto Function, class C, class R, class... A>
struct TFunctionDeclarationOf<Function, R (C::*)(A...)> : TFunctionDeclarationFor<C, Function, NoValidation>
{
};
template <auto Function, class C, class R, class... A>
struct TFunctionDeclarationOf<Function, R (C::*)(A...) const> : TFunctionDeclarationFor<C, Function, NoValidation>
{
};

// A validation member answers bool and takes exactly the parameters of the body.
template <auto Validate, auto Function>
constexpr bool ValidationMatches()
{
    typedef TMemberFunctionTraits<decltype(Validate)> FValidate;
    typedef TMemberFunctionTraits<decltype(Function)> FBody;
    return std::is_same_v<typename FValidate::Return, bool> &&
           std::is_same_v<typename FValidate::Arguments, typename FBody::Arguments>;
}

// ---- the class family ----

// Declarations of T, built once from its table.
template <class T>
const FClassDeclarations& DeclarationsOf()
{
    static FClassDeclarations Declarations = [] {
        FClassDeclarations Result;
        FClassDeclarationBuilder Builder(Result);
        T::StaticDeclareMembers(Builder);
        return Result;
    }();
    return Declarations;
}

template <class T>
struct TClassRegistrationRecord final : FClassRegistrationRecord
{
    constexpr TClassRegistrationRecord(uint32 InSize, uint32 InCrc) : FClassRegistrationRecord(InSize, InCrc) {}
    virtual UClass* MakeClass() const override { return T::StaticClass(); }
};

// Queues a class's record and builder while static initialisers run.
struct FCompiledInClassRegistrant
{
    FCompiledInClassRegistrant(FClassRegistrationRecord* Record, const TCHAR* Name, uint32 Size, uint32 Crc,
                               FClassBuilderFunction Builder)
    {
        RegisterCompiledInClass(Record, Name, Size, Crc);
        RegisterStaticClassFunction(Builder, Name);
    }
};

// The hook a class passes: its own static AddReferencedObjects when it (or a super class)
// has one, otherwise one that reports nothing.
void AddNoReferencedObjects(UObject* Object, FReferenceCollector& Collector);
template <class T>
constexpr ClassAddReferencedObjectsType AddReferencedObjectsHookOf()
{
    if constexpr (requires { static_cast<ClassAddReferencedObjectsType>(&T::AddReferencedObjects); })
    {
        return &T::AddReferencedObjects;
    }
    else
    {
        return &AddNoReferencedObjects;
    }
}

template <class T>
UClass* SuperClassOf()
{
    return T::Super::StaticClass();
}

template <class T, class TWithin>
void MakeClassOf(const TCHAR* PackageName, const TCHAR* Name, UClass*& Cache)
{
    MakeStaticClass(PackageName, Name, Cache, &T::StaticRegisterNatives, uint32(sizeof(T)), T::StaticClassFlags(),
                    T::StaticClassCastFlags(), T::StaticConfigName(), &T::StaticClassConstructor,
                    AddReferencedObjectsHookOf<T>(), &TWithin::StaticClass, &SuperClassOf<T>);
}

// Stops the program: an instance of a class whose C++ type is abstract was asked for.
[[noreturn]] void ReportAbstractConstruction(UClass* Class);

// Constructs the object that the initializer designates with T's initializer constructor
// (or its default constructor when it has none). TInit defers the use of the initializer
// type to instantiation.
template <class T, class TInit>
void ConstructFromInitializer(const TInit& ObjectInitializer)
{
    UObject* Object = ObjectInitializer.GetObj();
    if (Object == nullptr)
    {
        return;
    }
    if constexpr (std::is_abstract_v<T>)
    {
        ReportAbstractConstruction(T::StaticClass());
    }
    else if constexpr (std::is_constructible_v<T, const TInit&>)
    {
        ::new (static_cast<void*>(Object)) T(ObjectInitializer);
    }
    else
    {
        // Default-initialisation: `T()` would zero the whole object first when T's default
        // constructor is implicit, wiping the base fields that allocation wrote.
        ::new (static_cast<void*>(Object)) T;
    }
}

template <class T>
void RegisterDeclaredNatives()
{
    for (const FFunctionDeclaration* Function : DeclarationsOf<T>().Functions)
    {
        RegisterNativeByName(T::StaticClass(), Function->Name, Function->NativeHandler);
    }
}

// Memory with base fields set for a new object of Class (placement allocation).
void* AllocateForClass(UClass* Class, UObject* Outer, FName Name, uint32 Flags);

// The non-template steps of the two builder forms.
bool BeginGeneratedClassBuild(UClass* Class, uint32 GeneratedFlags);
void FinishGeneratedClassBuild(UClass* Class, const FClassDeclarations& Declarations);
void BeginIntrinsicClassBuild(UClass* Class);
void FinishIntrinsicClassBuild(UClass* Class);

template <class T>
void BuildSuperClassOf()
{
    if constexpr (!std::is_same_v<T, typename T::Super>)
    {
        T::Super::StaticBuildClass();
    }
}

// Links the children that UObject's generated builder declares: the core enumerations, the
// core structures and the script event "ExecuteUbergraph", each put in front of Children.
void LinkObjectClassChildren(UClass* ObjectClass);

template <class T>
UClass* BuildGeneratedClass(UClass*& Built)
{
    if (Built != nullptr)
    {
        return Built;
    }
    BuildSuperClassOf<T>();
    BuildCompiledInPackage(T::StaticPackage());
    UClass* Class = T::StaticClass();
    Built = Class;
    if (BeginGeneratedClassBuild(Class, T::StaticClassFlags() | 0x20000080u))
    {
        if constexpr (std::is_same_v<T, UObject>)
        {
            LinkObjectClassChildren(Class);
        }
        FinishGeneratedClassBuild(Class, DeclarationsOf<T>());
    }
    return Class;
}

template <class T>
UClass* BuildIntrinsicClass(UClass*& Built, void (*SetUp)(UClass*))
{
    if (Built != nullptr)
    {
        return Built;
    }
    BuildSuperClassOf<T>();
    UClass* Class = T::StaticClass();
    Built = Class;
    BeginIntrinsicClassBuild(Class);
    SetUp(Class);
    FinishIntrinsicClassBuild(Class);
    return Class;
}
} // namespace VtReflection
