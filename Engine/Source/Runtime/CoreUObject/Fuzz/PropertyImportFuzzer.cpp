// Imports arbitrary text into reflected properties of every kind: one element through a
// property's ImportText, member assignments into a structure and into an object (the
// default-properties form, with subscripts and array operations), an object's Name=Value
// parameter string and a console call of a function by name. Every import must end inside
// the text it was given, never crash, and leave values that export again.
//
// Input: byte 0 picks the front end and the port flags, byte 1 the property; the rest is
// the text, one character per byte (byte 0 of the text is skipped).
#include "Misc/CommandLine.h"
#include "Misc/OutputDevice.h"
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/DefaultPropertiesImport.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Serves as a member (Inner), as array elements (Inners) and as the standalone target of front end
// 2. Its members mix a number, a string, an array and a fixed two-element array, so struct imports
// reach each of those kinds.
struct FFuzzImportInner
{
    int32 Count = 0;
    FString Label;
    TArray<FName> Tags;
    float Fixed[2] = {0, 0};
};
VT_REFLECTED_STRUCT(FFuzzImportInner)
VT_IMPLEMENT_STRUCT(FFuzzImportInner, "/Script/FuzzImport", 0,
    VT_PROPERTY(Count, CPF_Edit)
    VT_PROPERTY(Label, CPF_Edit)
    VT_PROPERTY(Tags, CPF_Edit)
    VT_PROPERTY(Fixed, CPF_Edit))

class UFuzzImportTarget : public UObject
{
    VT_DECLARE_CLASS(UFuzzImportTarget, UObject, 0, 0, "/Script/FuzzImport", "Game")
public:
    explicit UFuzzImportTarget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Covers every integer width, signed and unsigned, both float sizes, bool, name, string, text,
    // object, class and weak references, arrays, structures and a fixed array, so byte 1 can land
    // on each property kind.
    int8 SmallInt = 0;
    uint8 Byte = 0;
    int16 Short = 0;
    uint16 UShort = 0;
    int32 Int = 0;
    uint32 UInt = 0;
    int64 Long = 0;
    uint64 ULong = 0;
    float Single = 0;
    double Precise = 0;
    bool bFlag = false;
    FName Tag;
    FString Text;
    FText Display;
    UFuzzImportTarget* Other = nullptr;
    UClass* OtherClass = nullptr;
    TWeakObjectPtr<UFuzzImportTarget> Watched;
    TArray<int32> Numbers;
    TArray<FString> Words;
    TArray<FFuzzImportInner> Inners;
    FFuzzImportInner Inner;
    FVector Location;
    FRotator Rotation;
    FColor Color;
    FLinearColor Tint;
    FGuid Id;
    // A three-element fixed array. In front end 0, the element index comes from Data[1] / property
    // count modulo ArrayDim, so any of the three elements can be chosen.
    float Weights[3] = {0, 0, 0};

    // Calls is not registered as a property, so the per-input reset from the defaults does not
    // touch it. It only gives the exec functions something to change.
    int32 Calls = 0;
    // The parameter lists make the console call parse an int with a string, a vector with an
    // object and a bool, and a name with a byte and a float.
    void Accumulate(int32 Amount, const FString& Note) { Calls += Amount + Note.Len(); }
    void Place(FVector Where, UFuzzImportTarget* Who, bool bLoud) { Calls += (Who != nullptr) + bLoud + int32(Where.X != 0); }
    void Name(FName Value, uint8 Level, float Scale) { Calls += Value.IsNone() + Level + int32(Scale != 0); }
};

VT_IMPLEMENT_CLASS(UFuzzImportTarget, UObject,
    VT_PROPERTY(SmallInt, CPF_Edit)
    VT_PROPERTY(Byte, CPF_Edit)
    VT_PROPERTY(Short, CPF_Edit)
    VT_PROPERTY(UShort, CPF_Edit)
    VT_PROPERTY(Int, CPF_Edit)
    VT_PROPERTY(UInt, CPF_Edit)
    VT_PROPERTY(Long, CPF_Edit)
    VT_PROPERTY(ULong, CPF_Edit)
    VT_PROPERTY(Single, CPF_Edit)
    VT_PROPERTY(Precise, CPF_Edit)
    VT_PROPERTY(bFlag, CPF_Edit)
    VT_PROPERTY(Tag, CPF_Edit)
    VT_PROPERTY(Text, CPF_Edit)
    VT_PROPERTY(Display, CPF_Edit)
    VT_PROPERTY(Other, CPF_Edit)
    VT_PROPERTY(OtherClass, CPF_Edit)
    VT_PROPERTY(Watched, CPF_Edit)
    VT_PROPERTY(Numbers, CPF_Edit)
    VT_PROPERTY(Words, CPF_Edit)
    VT_PROPERTY(Inners, CPF_Edit)
    VT_PROPERTY(Inner, CPF_Edit)
    VT_PROPERTY(Location, CPF_Edit)
    VT_PROPERTY(Rotation, CPF_Edit)
    VT_PROPERTY(Color, CPF_Edit)
    VT_PROPERTY(Tint, CPF_Edit)
    VT_PROPERTY(Id, CPF_Edit)
    VT_PROPERTY(Weights, CPF_Edit)
    VT_FUNCTION(Accumulate, FUNC_Exec, "Amount", "Note")
    VT_FUNCTION(Place, FUNC_Exec, "Where", "Who", "bLoud")
    VT_FUNCTION(Name, FUNC_Exec, "Value", "Level", "Scale"))

namespace
{
    // Filled once at start-up in iteration order. Byte 1 indexes it modulo its count.
    TArray<UProperty*> GProperties;
    // One object serves every input; its values go back to the class defaults after each, so
    // that an input frees what it allocated (libFuzzer then skips its leak scan).
    UFuzzImportTarget* GObject = nullptr;

    // Aborting makes libFuzzer keep the input that broke a rule.
    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "property import fault: %s\n", What);
        std::abort();
    }

    // Import warnings and errors are swallowed, so only crashes, aborts and out-of-bounds ends
    // count as faults.
    class FDiscardDevice final : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
    };

    // A null result means the import refused the text and is allowed. Otherwise the result may
    // point anywhere from the first character up to the terminator. For "12", *Text+2 passes and
    // *Text+3 fails.
    void CheckEnd(const TCHAR* Result, const FString& Text)
    {
        if (Result != nullptr && (Result < *Text || Result > *Text + Text.Len()))
        {
            Fail("an import ended outside its text");
        }
    }

    // Member assignments one after another, as a default-properties block is read.
    void AssignAll(const FString& Text, uint8* Data, UStruct* Struct, UObject* Outer, uint32 PortFlags)
    {
        FDiscardDevice Warn;
        // One list is shared by all assignments in the text, so each call sees what earlier calls
        // recorded in it.
        TArray<FDefinedProperty> Defined;
        const TCHAR* Cursor = *Text;
        const TCHAR* const End = *Text + Text.Len();
        while (Cursor != nullptr && Cursor < End && *Cursor != 0)
        {
            const TCHAR* Next = ImportMemberAssignment(Cursor, Data, Struct, Outer, PortFlags, &Warn, Defined);
            CheckEnd(Next, Text);
            if (Next == nullptr)
            {
                break;
            }
            // When an assignment consumed nothing, skip one character, so every pass advances and
            // the loop ends.
            Cursor = Next > Cursor ? Next : Cursor + 1;
            // Commas and newlines between assignments are skipped; for "A=1,B=2" the second call
            // starts at 'B'.
            while (Cursor < End && (*Cursor == TEXT(',') || *Cursor == TEXT('\n')))
            {
                ++Cursor;
            }
        }
    }

    // Every property's value of Object exports without a crash.
    void ExportAll(UObject* Object)
    {
        for (UProperty* Property : GProperties)
        {
            // Each element of a fixed array is exported separately; Weights is exported three
            // times.
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
            {
                FString Out;
                // The output is dropped. Only the absence of a crash is tested.
                Property->ExportTextItem(Out, Property->ContainerPtrToValuePtr<void>(Object, Index), nullptr, Object, 0);
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    // The object system is started only if the host has not started it already.
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    // Called only for its effect; the returned struct is not used here.
    GetReflectedStruct<FFuzzImportInner>();
    UClass* Class = UFuzzImportTarget::StaticClass();
    FPropertyIterator Walk(Class, false, true, false);
    for (Walk.Advance(); Walk.CurrentField != nullptr; Walk.CurrentField = Walk.CurrentField->Next, Walk.Advance())
    {
        GProperties.Add(static_cast<UProperty*>(Walk.CurrentField));
    }
    // This also keeps the modulo in front end 0 from dividing by zero.
    if (GProperties.Num() == 0)
    {
        Fail("the target class has no properties");
    }
    if (GIsInitialLoad)
    {
        GObjectTable.ClosePermanentRange();
    }
    GObject = NewObject<UFuzzImportTarget>(GetTransientPackageObject(), Class);
    // Rooting keeps the single shared object out of garbage collection for the whole run.
    GObject->AddToRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Two bytes are the minimum, so an input can be empty text. The upper bound caps the text at
    // 8190 characters.
    if (Size < 2 || Size > 8192)
    {
        return 0;
    }
    const uint8_t Mode = Data[0];
    FString Text;
    // Zero bytes are dropped so the text cannot end early at an embedded terminator. Each byte
    // becomes one TCHAR, so only code points 1 to 255 appear.
    for (size_t Index = 2; Index < Size; ++Index)
    {
        if (Data[Index] != 0)
        {
            Text.AppendChar(TCHAR(Data[Index]));
        }
    }
    // When the high bit is set, every flag except bit 0 is passed. Mode 0x85 gives flags
    // 0xFFFFFFFE and front end 133 % 5 = 3.
    const uint32 PortFlags = (Mode & 0x80) ? 0xFFFFFFFFu & ~0x1u : 0;

    UFuzzImportTarget* Object = GObject;
    FDiscardDevice Errors;
    switch (Mode % 5)
    {
    case 0:
    {
        UProperty* Property = GProperties[Data[1] % GProperties.Num()];
        // With N properties, Data[1] = k + N*m picks property k and element m % ArrayDim. For N =
        // 27 and Data[1] = 80, that is property 26, element 2.
        const int32 Index = (Data[1] / GProperties.Num()) % Property->ArrayDim;
        CheckEnd(Property->ImportText(*Text, Property->ContainerPtrToValuePtr<void>(Object, Index), PortFlags, Object, &Errors), Text);
        break;
    }
    case 1:
        AssignAll(Text, reinterpret_cast<uint8*>(Object), Object->GetClass(), Object, PortFlags);
        break;
    case 2:
    {
        UScriptStruct* Struct = GetReflectedStruct<FFuzzImportInner>();
        // A stack struct, so whatever the import allocates is freed when the case ends. Object
        // still acts as the outer for references.
        FFuzzImportInner Inner;
        AssignAll(Text, reinterpret_cast<uint8*>(&Inner), Struct, Object, PortFlags);
        break;
    }
    case 3:
        ImportPropertiesFromParameters(Object, *Text);
        break;
    default:
        // Passes Data[1]'s low bit as the final flag, so both settings get exercised.
        CallFunctionByNameWithArguments(Object, *Text, Errors, Object, (Data[1] & 1) != 0);
        break;
    }
    ExportAll(Object);

    // Each registered property's complete value, every fixed-array element included, is copied
    // back from the class default object. This frees strings and arrays the input grew.
    UObject* Defaults = Object->GetClass()->GetDefaultObject();
    for (UProperty* Property : GProperties)
    {
        Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(Object), Property->ContainerPtrToValuePtr<void>(Defaults));
    }
    return 0;
}
