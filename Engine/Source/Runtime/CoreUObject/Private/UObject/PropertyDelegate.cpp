/*
 * Implements the single-binding and invocation-list delegate property kinds, plus the text parser
 * they share, which turns "Object.Function" text into a bound delegate. ParseDelegateBinding
 * resolves the object and looks up the function on the object's class. It then checks that
 * function against the property's SignatureFunction by parameter count, parameter property class
 * and out-ness. Single delegates import one binding through it. The multicast kind imports a
 * parenthesized, comma-separated list and also has add and remove forms. Each kind carries its
 * SignatureFunction through Serialize and registers it as an object reference in the intrinsic
 * class registration at the end.
 */
#include "UObject/PropertyDelegate.h"

#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Length of "__DelegateSignature", cut from the signature's name in native type text.
constexpr int32 DelegateSignatureSuffixLength = 19;
// Object and function names longer than this fail the import.
constexpr int32 MaxDelegateNameLength = 1023;

// A null ErrorText is accepted and the warning is dropped, so every parser caller may pass null.
void WarnTo(FOutputDevice* ErrorText, const FString& Message)
{
    if (ErrorText != nullptr)
    {
        ErrorText->LogTextAt(ELogVerbosity::Warning, Message);
    }
}

FString DelegateTypeName(const UFunction* SignatureFunction)
{
    FString Name = SignatureFunction != nullptr ? SignatureFunction->GetName() : FString(TEXT("None"));
    // Example: "OnHit__DelegateSignature" has 24 characters, so 5 are kept and the result is
    // "FOnHit". A name of 19 characters or fewer keeps nothing and gives just "F", as a null
    // signature ("None") does.
    const int32 Kept = Name.Len() > DelegateSignatureSuffixLength ? Name.Len() - DelegateSignatureSuffixLength : 0;
    return FString(TEXT("F")) + Name.Left(Kept);
}

// The next parameter at or after Field, or null.
UProperty* NextParameter(UField* Field)
{
    // Skips fields that are not properties and properties without CPF_Parm, so parameter walks see
    // only the parameter list, in declaration order.
    for (; Field != nullptr; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property != nullptr && Property->HasAnyPropertyFlags(CPF_Parm))
        {
            return Property;
        }
    }
    return nullptr;
}

// Function must be non-null; counts every property flagged CPF_Parm.
int32 CountParameters(const UFunction* Function)
{
    int32 Count = 0;
    for (UProperty* Parameter = NextParameter(Function->Children); Parameter != nullptr;
         Parameter = NextParameter(Parameter->Next))
    {
        ++Count;
    }
    return Count;
}

// The object a qualified or global name refers to: a class yields its default object.
void FindDelegateObject(const FString& ObjectName, UObject*& OutObject, UClass*& OutClass)
{
    // The class lookup runs first, so a name that names a class binds to that class's default
    // object. Otherwise any object of that name in any package is used. If neither is found, both
    // outputs are null.
    if (UClass* Class = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ObjectName)))
    {
        OutClass = Class;
        OutObject = Class->GetDefaultObject(true);
        return;
    }
    OutObject = StaticFindObject(UObject::StaticClass(), ANY_PACKAGE, *ObjectName);
    OutClass = OutObject != nullptr ? OutObject->GetClass() : nullptr;
}

// The dot ends only the first name. For "A.B.C" the object name is "A" and the function name is
// "B.C".
bool IsNameEnd(TCHAR Character, bool bStopAtDot)
{
    return Character == 0 || Character == TEXT(')') || Character == TEXT(',') || (bStopAtDot && Character == TEXT('.'));
}
} // namespace

// Returns the position just after the function name on success and null on any failure; every
// failure path unbinds Delegate first. Leading whitespace and any number of '(' are skipped, but
// no closing ')' is consumed, so list callers handle it themselves.
const TCHAR* ParseDelegateBinding(FScriptDelegate& Delegate, UFunction* SignatureFunction, const TCHAR* Buffer,
                                  UObject* Parent, FOutputDevice* ErrorText)
{
    Buffer = SkipWhitespace(Buffer);
    while (*Buffer == TEXT('('))
    {
        ++Buffer;
    }

    FString FirstName;
    while (!IsNameEnd(*Buffer, true))
    {
        // Over-long names fail without a warning.
        if (FirstName.Len() >= MaxDelegateNameLength)
        {
            Delegate.Unbind();
            return nullptr;
        }
        FirstName += *Buffer++;
    }

    UObject* Object = nullptr;
    UClass* Class = nullptr;
    FString FunctionName;
    // Qualified form: the object is found by global name lookup, not relative to Parent.
    if (*Buffer == TEXT('.'))
    {
        ++Buffer;
        while (!IsNameEnd(*Buffer, false))
        {
            if (FunctionName.Len() >= MaxDelegateNameLength)
            {
                Delegate.Unbind();
                return nullptr;
            }
            FunctionName += *Buffer++;
        }
        FindDelegateObject(FirstName, Object, Class);
    }
    else
    {
        // Unqualified form: the whole text is the function name and is searched on Parent's class.
        FunctionName = FirstName;
        if (Parent == nullptr)
        {
            WarnTo(ErrorText, FString(TEXT("Cannot import unqualified delegate name; no object to search")));
            Delegate.Unbind();
            return nullptr;
        }
        Object = Parent;
        // When Parent is a subobject whose outer is a class default object, the outer is searched
        // instead. Bindings written inside a default object's subobjects therefore resolve against
        // that default object.
        if (!Parent->HasAnyFlags(RF_ClassDefaultObject) && Parent->GetOuter() != nullptr
            && Parent->GetOuter()->HasAnyFlags(RF_ClassDefaultObject))
        {
            Object = Parent->GetOuter();
        }
        Class = Object->GetClass();
        // Falls back to a global lookup of the name when the object reports no class.
        if (Class == nullptr)
        {
            FindDelegateObject(FirstName, Object, Class);
        }
    }

    UFunction* Function = nullptr;
    if (Class != nullptr)
    {
        // Find mode does not add a name entry for text that names no function; such text yields no
        // function.
        Function = Class->FindFunctionByName(FName(*FunctionName, ENameFindMode::Find), true);
    }
    if (Function == nullptr)
    {
        // Without a resolved object, the message names the raw first token instead.
        WarnTo(ErrorText, FString::Printf(TEXT("Unable to find function %s in object %s for delegate (found class: %s)"),
                                          *FunctionName, Object ? *Object->GetName() : *FirstName,
                                          Class ? *Class->GetName() : TEXT("None")));
        Delegate.Unbind();
        return nullptr;
    }

    bool bMatches = true;
    // A null SignatureFunction skips every check, so any function that is found is accepted.
    if (SignatureFunction != nullptr)
    {
        if (CountParameters(Function) != CountParameters(SignatureFunction))
        {
            WarnTo(ErrorText, FString::Printf(TEXT("Function %s does not match number of params with delegate signature %s"),
                                              *Function->GetName(), *SignatureFunction->GetName()));
            bMatches = false;
        }
        else
        {
            // Compares the parameters pairwise in order. Each pair must have the exact same
            // property class, so an int parameter against a float one fails, and must agree on
            // CPF_OutParm. Names and other flags are not compared. The counts are already equal,
            // so both walks end together.
            UProperty* Mine = NextParameter(Function->Children);
            UProperty* Theirs = NextParameter(SignatureFunction->Children);
            for (; Mine != nullptr && Theirs != nullptr;
                 Mine = NextParameter(Mine->Next), Theirs = NextParameter(Theirs->Next))
            {
                if (Mine->GetClass() != Theirs->GetClass()
                    || Mine->HasAnyPropertyFlags(CPF_OutParm) != Theirs->HasAnyPropertyFlags(CPF_OutParm))
                {
                    WarnTo(ErrorText, FString::Printf(TEXT("Function %s does not match param types with delegate signature %s"),
                                                      *Function->GetName(), *SignatureFunction->GetName()));
                    bMatches = false;
                    break;
                }
            }
        }
    }

    if (!bMatches)
    {
        Delegate.Unbind();
        return nullptr;
    }
    // The delegate is bound even when Object is null, but null is returned then, so callers see
    // that case as a failed import.
    Delegate.BindUFunction(Object, Function->GetFName());
    return Object != nullptr ? Buffer : nullptr;
}

// ---------------------------------------------------------------------------------------
// UDelegateProperty

UDelegateProperty::UDelegateProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    // ElementSize is set in both constructors and again in LinkValueLayout, so it holds whether
    // the property is declared natively or loaded.
    ElementSize = int32(sizeof(FScriptDelegate));
}

UDelegateProperty::UDelegateProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                     uint64 InFlags, UFunction* InSignatureFunction)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
    , SignatureFunction(InSignatureFunction)
{
    ElementSize = int32(sizeof(FScriptDelegate));
}

void UDelegateProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    // The archive operator takes a UObject reference, so the typed pointer round-trips through a
    // local; the loaded object is cast without a check.
    UObject* Signature = SignatureFunction;
    Ar << Signature;
    SignatureFunction = static_cast<UFunction*>(Signature);
}

FString UDelegateProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
    (void)ExtendedTypeText;
    FString Type = DelegateTypeName(SignatureFunction);
    if ((CPPExportFlags & TYPETEXT_DelegateSuffix) != 0)
    {
        // Example: signature "OnHit__DelegateSignature" gives "FOnHit", or
        // "FOnHit__SinglecastDelegate" with TYPETEXT_DelegateSuffix.
        Type += TEXT("__SinglecastDelegate");
    }
    return Type;
}

void UDelegateProperty::LinkValueLayout(FArchive& Ar)
{
    (void)Ar;
    ElementSize = int32(sizeof(FScriptDelegate));
    // The single delegate is marked zero-constructible with no destructor; the multicast kind sets
    // only CPF_ZeroConstructor because its lists are destroyed in DestroyValueOfKind.
    SetPropertyFlags(CPF_ZeroConstructor | CPF_NoDestructor);
}

bool UDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
    const FScriptDelegate& DelegateA = *static_cast<const FScriptDelegate*>(A);
    // A null B means comparing against no default: equal only when A has no function name.
    if (B == nullptr)
    {
        return DelegateA.GetFunctionName().IsNone();
    }
    const FScriptDelegate& DelegateB = *static_cast<const FScriptDelegate*>(B);
    if (DelegateA.GetFunctionName() != DelegateB.GetFunctionName())
    {
        return false;
    }
    UObject* ObjectA = DelegateA.GetUObject();
    UObject* ObjectB = DelegateB.GetUObject();
    // Same object, or both null, counts as equal once the function names match.
    if (ObjectA == ObjectB)
    {
        return true;
    }
    if (ObjectA != nullptr && ObjectB != nullptr)
    {
        return false;
    }
    // Exactly one side is null here. For example, (null, Foo) against (X, Foo) is equal only with
    // PORT_MissingObjectMatches.
    return (PortFlags & PORT_MissingObjectMatches) != 0;
}

void UDelegateProperty::SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes, const void* Defaults) const
{
    (void)MaxReadBytes;
    (void)Defaults;
    // MaxReadBytes and Defaults are unused; FScriptDelegate's own archive operator writes the
    // value.
    Ar << *static_cast<FScriptDelegate*>(Value);
}

bool UDelegateProperty::NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data, TArray<uint8>* MetaData) const
{
    (void)Ar;
    (void)Map;
    (void)Data;
    (void)MetaData;
    return true;
}

void UDelegateProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                       UObject* Parent, uint32 PortFlags, UObject* ExportRootScope) const
{
    (void)DefaultValue;
    (void)Parent;
    (void)PortFlags;
    (void)ExportRootScope;
    const FScriptDelegate& Delegate = *static_cast<const FScriptDelegate*>(PropertyValue);
    UObject* Object = Delegate.GetUObject();
    // Writes only the object's short name, not its path, for example "Actor_3.OnHit"; a null
    // object is written as "(null)".
    ValueStr += FString::Printf(TEXT("%s.%s"), Object ? *Object->GetName() : TEXT("(null)"),
                                *Delegate.GetFunctionName().ToString());
}

const TCHAR* UDelegateProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                           FOutputDevice* ErrorText) const
{
    (void)PortFlags;
    // OwnerObject becomes the search object for unqualified names.
    return ParseDelegateBinding(*static_cast<FScriptDelegate*>(Data), SignatureFunction, Buffer, OwnerObject,
                                ErrorText);
}

void UDelegateProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    FScriptDelegate* DestDelegates = static_cast<FScriptDelegate*>(Dest);
    const FScriptDelegate* SrcDelegates = static_cast<const FScriptDelegate*>(Src);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Assigns element by element rather than copying raw bytes, so FScriptDelegate's
        // assignment runs for each element.
        DestDelegates[Index] = SrcDelegates[Index];
    }
}

void UDelegateProperty::ClearValueOfKind(void* Data) const
{
    // Clears only the element at Data.
    static_cast<FScriptDelegate*>(Data)->Unbind();
}

void UDelegateProperty::InitValueOfKind(void* Data) const
{
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        // Placement-constructs ArrayDim delegates in raw memory; Data must have room for all of
        // them.
        new (static_cast<FScriptDelegate*>(Data) + Index) FScriptDelegate();
    }
}

bool UDelegateProperty::IsSameKindAs(const UProperty* Other) const
{
    // Two delegate properties are the same kind only when they point to the identical signature
    // function object.
    return UProperty::IsSameKindAs(Other)
        && static_cast<const UDelegateProperty*>(Other)->SignatureFunction == SignatureFunction;
}

// ---------------------------------------------------------------------------------------
// UMulticastDelegateProperty

UMulticastDelegateProperty::UMulticastDelegateProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    ElementSize = int32(sizeof(FMulticastScriptDelegate));
}

UMulticastDelegateProperty::UMulticastDelegateProperty(const FObjectInitializer& ObjectInitializer, ECppProperty,
                                                       int32 InOffset, uint64 InFlags, UFunction* InSignatureFunction)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
    , SignatureFunction(InSignatureFunction)
{
    ElementSize = int32(sizeof(FMulticastScriptDelegate));
}

void UMulticastDelegateProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    UObject* Signature = SignatureFunction;
    Ar << Signature;
    SignatureFunction = static_cast<UFunction*>(Signature);
}

FString UMulticastDelegateProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
    (void)ExtendedTypeText;
    FString Type = DelegateTypeName(SignatureFunction);
    if ((CPPExportFlags & TYPETEXT_DelegateSuffix) != 0)
    {
        Type += TEXT("__MulticastDelegate");
    }
    return Type;
}

void UMulticastDelegateProperty::LinkValueLayout(FArchive& Ar)
{
    (void)Ar;
    ElementSize = int32(sizeof(FMulticastScriptDelegate));
    // There is no CPF_NoDestructor here, so the invocation lists get DestroyValueOfKind.
    SetPropertyFlags(CPF_ZeroConstructor);
}

bool UMulticastDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
    const TArray<FScriptDelegate>& ListA = static_cast<const FMulticastScriptDelegate*>(A)->GetInvocationList();
    if (B == nullptr)
    {
        // Against a missing default, only an empty list is identical.
        return ListA.Num() == 0;
    }
    const TArray<FScriptDelegate>& ListB = static_cast<const FMulticastScriptDelegate*>(B)->GetInvocationList();
    if (ListA.Num() != ListB.Num())
    {
        return false;
    }
    // Only bindings whose objects are missing on at least one side can match, and only when
    // missing objects are accepted.
    for (int32 Index = 0; Index < ListA.Num(); ++Index)
    {
        UObject* ObjectA = ListA[Index].GetUObject();
        UObject* ObjectB = ListB[Index].GetUObject();
        // Function names are not compared. Two one-entry lists bound to the same live object are
        // not identical; two whose objects are both null match only with
        // PORT_MissingObjectMatches.
        if (ObjectA != ObjectB || (PortFlags & PORT_MissingObjectMatches) == 0
            || (ObjectA != nullptr && ObjectB != nullptr))
        {
            return false;
        }
    }
    return true;
}

void UMulticastDelegateProperty::SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes,
                                               const void* Defaults) const
{
    (void)MaxReadBytes;
    (void)Defaults;
    // The list's own archive operator writes the whole invocation list.
    Ar << *static_cast<FMulticastScriptDelegate*>(Value);
}

bool UMulticastDelegateProperty::NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data,
                                                   TArray<uint8>* MetaData) const
{
    (void)Ar;
    (void)Map;
    (void)Data;
    (void)MetaData;
    return true;
}

void UMulticastDelegateProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue,
                                                const void* DefaultValue, UObject* Parent, uint32 PortFlags,
                                                UObject* ExportRootScope) const
{
    (void)DefaultValue;
    (void)Parent;
    (void)PortFlags;
    (void)ExportRootScope;
    const TArray<FScriptDelegate>& List =
        static_cast<const FMulticastScriptDelegate*>(PropertyValue)->GetInvocationList();
    FString Bindings;
    for (const FScriptDelegate& Binding : List)
    {
        UObject* Object = Binding.GetUObject();
        // Bindings with no function name, no object, or a function the object's class no longer
        // has are left out of the text.
        if (Binding.GetFunctionName().IsNone() || Object == nullptr
            || Object->GetClass()->FindFunctionByName(Binding.GetFunctionName(), true) == nullptr)
        {
            continue;
        }
        if (Bindings.Len() > 0)
        {
            Bindings += TEXT(",");
        }
        Bindings += FString::Printf(TEXT("%s.%s"), *Object->GetName(), *Binding.GetFunctionName().ToString());
    }
    // Example: "(A.Foo,B.Bar)". When every binding is skipped, the text is "()".
    ValueStr += FString::Printf(TEXT("(%s)"), *Bindings);
}

const TCHAR* UMulticastDelegateProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags,
                                                    UObject* OwnerObject, FOutputDevice* ErrorText) const
{
    (void)PortFlags;
    // The list must open with '('. The parser then skips that same parenthesis again before the
    // first name.
    if (*Buffer != TEXT('('))
    {
        return nullptr;
    }
    FMulticastScriptDelegate& Multicast = *static_cast<FMulticastScriptDelegate*>(Data);
    // Existing bindings are dropped before parsing; a failure partway leaves the bindings added so
    // far.
    Multicast.Clear();
    for (;;)
    {
        FScriptDelegate Binding;
        Buffer = ParseDelegateBinding(Binding, SignatureFunction, Buffer, OwnerObject, ErrorText);
        if (Buffer == nullptr)
        {
            return nullptr;
        }
        Multicast.Compact();
        Multicast.Add(Binding);
        Buffer = SkipWhitespace(Buffer);
        if (*Buffer == TEXT(','))
        {
            ++Buffer;
            continue;
        }
        if (*Buffer == TEXT(')'))
        {
            // Success consumes the closing ')' and returns the position after it.
            return Multicast.Num() > 0 ? Buffer + 1 : nullptr;
        }
        // Any character other than ',' or ')' after a binding fails the import.
        return nullptr;
    }
}

const TCHAR* UMulticastDelegateProperty::ImportTextAdd(const TCHAR* Buffer, void* PropertyValue, uint32 PortFlags,
                                                       UObject* Parent, FOutputDevice* ErrorText) const
{
    // Appends one bare binding (no parentheses list) without clearing, after the import
    // restriction check passes.
    if (!CheckImportRestriction(PortFlags, ErrorText))
    {
        return nullptr;
    }
    FScriptDelegate Binding;
    Buffer = ParseDelegateBinding(Binding, SignatureFunction, Buffer, Parent, ErrorText);
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    FMulticastScriptDelegate& Multicast = *static_cast<FMulticastScriptDelegate*>(PropertyValue);
    Multicast.Compact();
    Multicast.Add(Binding);
    return SkipWhitespace(Buffer);
}

const TCHAR* UMulticastDelegateProperty::ImportTextRemove(const TCHAR* Buffer, void* PropertyValue, uint32 PortFlags,
                                                          UObject* Parent, FOutputDevice* ErrorText) const
{
    if (!CheckImportRestriction(PortFlags, ErrorText))
    {
        return nullptr;
    }
    FScriptDelegate Binding;
    Buffer = ParseDelegateBinding(Binding, SignatureFunction, Buffer, Parent, ErrorText);
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    // The text must still resolve to an existing function matching the signature. Every entry
    // equal to the parsed binding is then removed.
    static_cast<FMulticastScriptDelegate*>(PropertyValue)->RemoveAll(Binding);
    return SkipWhitespace(Buffer);
}

void UMulticastDelegateProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    FMulticastScriptDelegate* DestLists = static_cast<FMulticastScriptDelegate*>(Dest);
    const FMulticastScriptDelegate* SrcLists = static_cast<const FMulticastScriptDelegate*>(Src);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Lists are assigned element by element, so each destination list is rebuilt rather than
        // byte-copied.
        DestLists[Index] = SrcLists[Index];
    }
}

void UMulticastDelegateProperty::ClearValueOfKind(void* Data) const
{
    static_cast<FMulticastScriptDelegate*>(Data)->Clear();
}

void UMulticastDelegateProperty::DestroyValueOfKind(void* Data) const
{
    // Runs each list's destructor; pairs with the zero-filled storage made by InitValueOfKind.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        (static_cast<FMulticastScriptDelegate*>(Data) + Index)->~FMulticastScriptDelegate();
    }
}

void UMulticastDelegateProperty::InitValueOfKind(void* Data) const
{
    // Zero-filling instead of constructing relies on the CPF_ZeroConstructor flag set in
    // LinkValueLayout.
    FMemory::Memzero(Data, SIZE_T(ArrayDim) * sizeof(FMulticastScriptDelegate));
}

bool UMulticastDelegateProperty::IsSameKindAs(const UProperty* Other) const
{
    return UProperty::IsSameKindAs(Other)
        && static_cast<const UMulticastDelegateProperty*>(Other)->SignatureFunction == SignatureFunction;
}

// Registers SignatureFunction, by member offset, as an object reference of each delegate property
// class.
VT_IMPLEMENT_INTRINSIC_CLASS(UDelegateProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UDelegateProperty, SignatureFunction), FName(TEXT("SignatureFunction")));)
VT_IMPLEMENT_INTRINSIC_CLASS(UMulticastDelegateProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UMulticastDelegateProperty, SignatureFunction),
                               FName(TEXT("SignatureFunction")));)
