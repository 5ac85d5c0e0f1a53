// Property values assigned from text: member assignments with subscripts and array and
// delegate operations, Name=Value parameter strings, and console calls of functions by name.
// Every path ends in the property kinds' ImportTextChecked; nothing here is fatal, each
// rejection writes one line and returns the position reached so that callers go on.
#include "UObject/DefaultPropertiesImport.h"

#include "HAL/Memory.h"
#include "HAL/OutputDevices.h"
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyDelegate.h"
#include "UObject/PropertyObject.h"
#include "UObject/PropertyString.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/TextBuffer.h"

namespace
{
// The largest a dynamic array may grow to hold a subscript given in text.
constexpr int64 MaxGrownArrayBytes = 16 * 1024 * 1024;

// Searches Struct's own Children first and then each super struct, returning the first property
// with that name. A member of a derived struct therefore hides a same-named base member.
// Non-property fields are skipped, and nullptr means no match anywhere.
UProperty* FindStructMember(UStruct* Struct, FName Name)
{
    for (UStruct* Current = Struct; Current != nullptr; Current = Current->GetSuperStruct())
    {
        for (UField* Field = Current->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property != nullptr && Property->GetFName() == Name)
            {
                return Property;
            }
        }
    }
    return nullptr;
}

bool IsBlankOrTab(TCHAR Character)
{
    return Character == TEXT(' ') || Character == TEXT('\t');
}

// ASCII letters and underscore only. This decides that a subscript is looked up as an enum value
// name rather than read as a number.
bool IsLetter(TCHAR Character)
{
    return (Character >= TEXT('a') && Character <= TEXT('z')) || (Character >= TEXT('A') && Character <= TEXT('Z'))
        || Character == TEXT('_');
}

bool IsDigit(TCHAR Character)
{
    return Character >= TEXT('0') && Character <= TEXT('9');
}

// Writes collected text to Warn one line at a time (split at carriage returns and line feeds).
void ForwardCollectedLines(const FString& Collected, FOutputDevice* Warn, ELogVerbosity::Type Verbosity)
{
    if (Warn == nullptr)
    {
        return;
    }
    FString Line;
    // The loop runs one step past the end and treats that step as a terminator, so a last line
    // without a newline is still flushed. Empty lines and CR LF pairs emit nothing; for example
    // "a\r\nb" gives the lines "a" and "b".
    for (int32 Index = 0; Index <= Collected.Len(); ++Index)
    {
        const TCHAR Character = Index < Collected.Len() ? Collected[Index] : TCHAR(0);
        if (Character == 0 || Character == TEXT('\r') || Character == TEXT('\n'))
        {
            if (Line.Len() > 0)
            {
                Warn->LogTextAt(Verbosity, Line);
                Line.Empty();
            }
            continue;
        }
        Line += Character;
    }
}

// Steps over the character at Str unless it is the terminator.
const TCHAR* StepOver(const TCHAR* Str)
{
    return *Str != 0 ? Str + 1 : Str;
}

// Consumes the closing ')' of an operation only if it follows after white space. Otherwise the
// caller gets the position of the unexpected character.
const TCHAR* FinishOperation(const TCHAR* Str)
{
    Str = SkipWhitespace(Str);
    return *Str == TEXT(')') ? Str + 1 : Str;
}

enum class EMemberOperation
{
    None,
    Empty,
    Add,
    Remove,
    RemoveIndex,
};

// Reads the operation word after the '.'; None (Str unchanged) for any other word.
EMemberOperation ReadOperation(const TCHAR*& Str)
{
    const TCHAR* Cursor = Str;
    struct FOperationWord
    {
        const TCHAR* Word;
        EMemberOperation Operation;
    };
    // "Remove" is tried before "RemoveIndex", so RemoveIndex is reached only when FParser::Command
    // refuses a word that merely begins with "Remove".
    const FOperationWord Words[] = {
        {TEXT("Empty"), EMemberOperation::Empty},
        {TEXT("Add"), EMemberOperation::Add},
        {TEXT("Remove"), EMemberOperation::Remove},
        {TEXT("RemoveIndex"), EMemberOperation::RemoveIndex},
    };
    for (const FOperationWord& Entry : Words)
    {
        // Each try works on a copy, so a failed word leaves the cursor where it was. Str moves
        // only on a match.
        const TCHAR* Attempt = Cursor;
        if (FParser::Command(&Attempt, Entry.Word))
        {
            Str = Attempt;
            return Entry.Operation;
        }
    }
    return EMemberOperation::None;
}

// Str points just past the '(' of the operation. On success the result is the position after the
// closing ')'. When a value cannot be parsed, it is the position of that value, with the ')' not
// consumed.
const TCHAR* ImportArrayOperation(UArrayProperty* ArrayProperty, EMemberOperation Operation, const TCHAR* Str,
                                  const TCHAR* Start, uint8* DestData, UObject* SubobjectOuter, uint32 PortFlags,
                                  FOutputDevice* Warn)
{
    UProperty* Inner = ArrayProperty->Inner;
    FScriptArrayHelper ArrayHelper(ArrayProperty, ArrayProperty->ContainerPtrToValuePtr<void>(DestData));
    switch (Operation)
    {
    case EMemberOperation::Empty:
        ArrayHelper.EmptyAndFree();
        break;
    case EMemberOperation::Add:
    {
        // The new element is appended first and its text is imported directly into that slot.
        const int32 NewIndex = ArrayHelper.AppendElements(1);
        const TCHAR* Result = Inner->ImportTextChecked(Str, ArrayHelper.GetRawPtr(NewIndex), PortFlags, SubobjectOuter,
                                                       Warn);
        // A result equal to Str means nothing was consumed, which counts as a parse failure just
        // like nullptr.
        if (Result == nullptr || Result == Str)
        {
            if (Warn != nullptr)
            {
                Warn->LogfAt(ELogVerbosity::Warning,
                             TEXT("Unable to parse parameter value '%s' in defaultproperties array operation: %s"),
                             Str, Start);
            }
            return Str;
        }
        Str = Result;
        break;
    }
    case EMemberOperation::Remove:
    {
        const int32 Size = Inner->GetSize();
        // The scratch element is at least 1 byte so Malloc is never asked for zero. It is either
        // zero-filled or initialised according to the property kind, so Identical and DestroyValue
        // always see a valid value.
        uint8* Temporary = static_cast<uint8*>(FMemory::Malloc(SIZE_T(Size > 0 ? Size : 1), 16));
        if (Inner->HasAnyPropertyFlags(CPF_ZeroConstructor))
        {
            FMemory::Memzero(Temporary, SIZE_T(Size));
        }
        else
        {
            Inner->InitializeValue(Temporary);
        }
        const TCHAR* Result = Inner->ImportTextChecked(Str, Temporary, PortFlags, SubobjectOuter, Warn);
        const bool bParsed = Result != nullptr && Result != Str;
        if (!bParsed)
        {
            if (Warn != nullptr)
            {
                Warn->LogfAt(ELogVerbosity::Error,
                             TEXT("Unable to parse parameter value '%s' in defaultproperties array operation: %s"),
                             Str, Start);
            }
        }
        else
        {
            bool bRemovedAny = false;
            // Walks backwards so that removing an element never shifts one not yet visited, and
            // every equal element is removed. For example, removing 1 from [1,2,1] drops index 2
            // and then index 0, leaving [2].
            for (int32 Index = ArrayHelper.Num() - 1; Index >= 0; --Index)
            {
                if (Inner->Identical(ArrayHelper.GetRawPtr(Index), Temporary, 0))
                {
                    ArrayHelper.RemoveElements(Index, 1);
                    bRemovedAny = true;
                }
            }
            if (!bRemovedAny && Warn != nullptr)
            {
                Warn->LogfAt(ELogVerbosity::Warning, TEXT("%s.Remove(): Value not found in array"),
                             *ArrayProperty->GetName());
            }
        }
        // The scratch value is destroyed and freed on both the success and failure paths before
        // returning.
        Inner->DestroyValue(Temporary);
        FMemory::Free(Temporary);
        if (!bParsed)
        {
            return Str;
        }
        Str = Result;
        break;
    }
    case EMemberOperation::RemoveIndex:
    {
        // Copies everything up to ')' into Digits. If the terminator comes first, it returns there
        // with the array untouched.
        FString Digits;
        while (*Str != TEXT(')'))
        {
            if (*Str == 0)
            {
                return Str;
            }
            Digits += *Str;
            ++Str;
        }
        const int32 RemoveAt = FCharStringOps::Atoi(*Digits);
        // An index outside the array is ignored without a message; for example, RemoveIndex(5) on
        // a 3-element array changes nothing.
        if (RemoveAt >= 0 && RemoveAt < ArrayHelper.Num())
        {
            ArrayHelper.RemoveElements(RemoveAt, 1);
        }
        break;
    }
    case EMemberOperation::None:
        break;
    }
    return FinishOperation(Str);
}

// Empty clears the delegate. Add and Remove are passed to the property's own text import.
// RemoveIndex never arrives here because ImportMemberAssignment refuses it for delegates.
const TCHAR* ImportDelegateOperation(UMulticastDelegateProperty* DelegateProperty, EMemberOperation Operation,
                                     const TCHAR* Str, const TCHAR* Start, uint8* DestData, UObject* SubobjectOuter,
                                     uint32 PortFlags, FOutputDevice* Warn)
{
    void* Value = DelegateProperty->ContainerPtrToValuePtr<void>(DestData);
    if (Operation == EMemberOperation::Empty)
    {
        static_cast<FMulticastScriptDelegate*>(Value)->Clear();
        return FinishOperation(Str);
    }

    FStringCollectorDevice ImportErrors;
    ImportErrors.bEmitLineTerminator = true;
    const TCHAR* Result = Operation == EMemberOperation::Add
        ? DelegateProperty->ImportTextAdd(Str, Value, PortFlags, SubobjectOuter, &ImportErrors)
        : DelegateProperty->ImportTextRemove(Str, Value, PortFlags, SubobjectOuter, &ImportErrors);
    // Errors the import logged itself take precedence, so a failure is not reported twice. The
    // generic message appears only when the import failed silently.
    if (ImportErrors.GetCollected().Len() > 0)
    {
        ForwardCollectedLines(ImportErrors.GetCollected(), Warn, ELogVerbosity::Warning);
    }
    else if ((Result == nullptr || Result == Str) && Warn != nullptr)
    {
        Warn->LogfAt(ELogVerbosity::Warning,
                     TEXT("Unable to parse parameter value '%s' in defaultproperties multi-cast delegate operation: %s"),
                     Str, Start);
    }
    if (Result == nullptr || Result == Str)
    {
        return Str;
    }
    return FinishOperation(Result);
}

// Reports the missing function parameter and answers false so that the call is skipped.
void ReportBadParameter(FOutputDevice& Ar, const UFunction* Function, const UProperty* Parameter)
{
    // Apostrophes quote in format patterns; doubled they stay literal.
    FString Pattern = FText::CreateLocalizedText(TEXT("'{Message}': Bad or missing property '{PropertyName}'"),
                                                 TEXT("Core"), TEXT("BadProperty"))
                          .ToString();
    Pattern.ReplaceInline(TEXT("'"), TEXT("''"), ESearchCase::CaseSensitive);
    FTextNamedArguments Arguments;
    // The names are inserted by Format after the apostrophes were doubled, so apostrophes inside
    // them are left as they are.
    Arguments.Add(TEXT("Message"), FText::FromName(Function->GetFName()));
    Arguments.Add(TEXT("PropertyName"), FText::FromName(Parameter->GetFName()));
    Ar.LogTextAt(ELogVerbosity::Warning, FText::Format(FText::FromString(Pattern), Arguments).ToString());
}

// Steps over white space and the commas that separate console arguments.
const TCHAR* SkipArgumentSeparators(const TCHAR* Str)
{
    // Commas count as separators just like white space, so "1,,2" and "1 2" both give two
    // arguments and no empty one.
    while (*Str == TEXT(' ') || *Str == TEXT('\t') || *Str == TEXT('\r') || *Str == TEXT('\n') || *Str == TEXT(','))
    {
        ++Str;
    }
    return Str;
}
} // namespace

// Returns -1 when no '(' or '[' follows, and Str stays after the skipped white space. A malformed
// subscript is reported and yields 0. Otherwise it yields an enum value for a name or a clamped
// decimal number. Struct is not used.
int32 ReadSubscript(UStruct* Struct, const TCHAR*& Str, FOutputDevice* Warn)
{
    (void)Struct;
    Str = SkipWhitespace(Str);
    if (*Str != TEXT('(') && *Str != TEXT('['))
    {
        return -1;
    }
    const TCHAR* SubscriptStart = Str;
    ++Str;
    FString Text;
    while (*Str != TEXT(')') && *Str != TEXT(']'))
    {
        // Str is left on the '=' or the terminator, not consumed, so the caller sees the rest of
        // the assignment.
        if (*Str == 0 || *Str == TEXT('='))
        {
            if (Warn != nullptr)
            {
                Warn->LogfAt(ELogVerbosity::Warning, TEXT("Missing ')' in default properties subscript: %s"),
                             SubscriptStart);
            }
            return 0;
        }
        Text += *Str;
        ++Str;
    }
    // Either closer ends either opener, so "(2]" is accepted as 2.
    ++Str;

    if (Text.Len() == 0)
    {
        if (Warn != nullptr)
        {
            Warn->LogfAt(ELogVerbosity::Warning, TEXT("Invalid subscript in default properties: %s"), SubscriptStart);
        }
        return 0;
    }
    const TCHAR First = Text[0];
    if (IsLetter(First))
    {
        // Find mode adds no new name. A negative answer from LookupValueName is reported as an
        // invalid subscript.
        const int32 Value = UEnum::LookupValueName(FName(*Text, ENameFindMode::Find));
        if (Value < 0)
        {
            if (Warn != nullptr)
            {
                Warn->LogfAt(ELogVerbosity::Warning, TEXT("Invalid subscript in default properties: %s"),
                             SubscriptStart);
            }
            return 0;
        }
        return Value;
    }
    if (IsDigit(First))
    {
        // Accumulates in int64 and clamps after every digit, so long digit strings saturate
        // instead of overflowing; for example "99999999999" gives 2147483647. Reading stops at the
        // first non-digit, so "3x" gives 3.
        int64 Value = 0;
        for (int32 Index = 0; Index < Text.Len() && IsDigit(Text[Index]); ++Index)
        {
            Value = Value * 10 + (Text[Index] - TEXT('0'));
            if (Value > 0x7FFFFFFF)
            {
                Value = 0x7FFFFFFF;
            }
        }
        return int32(Value);
    }
    // Reached for text starting with anything else. For example, "( 1)" starts with a blank
    // because white space inside is kept, and "(-1)" starts with '-'; both are reported and yield
    // -1, the same as no subscript.
    if (Warn != nullptr)
    {
        Warn->LogfAt(ELogVerbosity::Warning, TEXT("Invalid subscript in default properties: %s"), SubscriptStart);
    }
    return -1;
}

// Handles one "Name", "Name(sub)" or "Name[sub]" assignment, or one "Name.Op(...)" operation,
// writing into DestData laid out as Struct. The result is always a non-null position inside Str,
// so a caller can continue after any rejection. Some rejections, such as the port filter and an
// empty value, log nothing.
const TCHAR* ImportMemberAssignment(const TCHAR* Str, uint8* DestData, UStruct* Struct, UObject* SubobjectOuter,
                                    uint32 PortFlags, FOutputDevice* Warn, TArray<FDefinedProperty>& DefinedProperties)
{
    while (IsBlankOrTab(*Str))
    {
        ++Str;
    }
    if (*Str == 0)
    {
        return Str;
    }
    const TCHAR* Start = Str;

    const TCHAR* Scan = Str;
    // The member name ends at the first '=', '(', '[' or '.', with trailing blanks trimmed. Text
    // containing none of these is skipped, and the terminator's position is returned.
    while (*Scan != 0 && *Scan != TEXT('=') && *Scan != TEXT('(') && *Scan != TEXT('[') && *Scan != TEXT('.'))
    {
        ++Scan;
    }
    if (*Scan == 0)
    {
        return Scan;
    }
    const TCHAR* NameEnd = Scan;
    while (NameEnd > Start && IsBlankOrTab(NameEnd[-1]))
    {
        --NameEnd;
    }
    const FString MemberName(int32(NameEnd - Start), Start);
    // Find mode means a name never created cannot match a property, and no name is added for
    // unknown text.
    const FName Name(*MemberName, ENameFindMode::Find);
    UProperty* Property = Name.IsNone() ? nullptr : FindStructMember(Struct, Name);
    if (Property == nullptr)
    {
        if (Warn != nullptr)
        {
            Warn->LogfAt(ELogVerbosity::Warning, TEXT("Unknown property in %s: %s "), *Struct->GetName(), Start);
        }
        // Returns the delimiter's position, not the end of the value, so the caller resumes right
        // after the name.
        return Scan;
    }
    if (!Property->PassesPortFilter(PortFlags))
    {
        return Scan;
    }

    UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property);
    Str = Scan;
    // A '.' followed by another word falls through. For "Foo.Bar=1", ReadSubscript sees '.' and
    // gives -1, and the missing-'=' path then steps past the '.'.
    if (*Str == TEXT('.'))
    {
        const TCHAR* AfterDot = Str + 1;
        const EMemberOperation Operation = ReadOperation(AfterDot);
        if (Operation != EMemberOperation::None)
        {
            Str = AfterDot;
            UMulticastDelegateProperty* DelegateProperty = Cast<UMulticastDelegateProperty>(Property);
            // Arrays accept all four operations; multicast delegates accept all but RemoveIndex.
            // Any other property kind returns just past the operation word with nothing changed.
            const bool bAccepted = ArrayProperty != nullptr
                || (DelegateProperty != nullptr && Operation != EMemberOperation::RemoveIndex);
            if (!bAccepted)
            {
                return Str;
            }
            Str = SkipWhitespace(Str);
            const bool bOpenParenthesis = *Str == TEXT('(');
            // StepOver consumes the character even when it is not '(', so a failed check still
            // moves past it.
            Str = StepOver(Str);
            if (!bOpenParenthesis)
            {
                return Str;
            }
            Str = SkipWhitespace(Str);
            if (ArrayProperty != nullptr)
            {
                return ImportArrayOperation(ArrayProperty, Operation, Str, Start, DestData, SubobjectOuter, PortFlags,
                                            Warn);
            }
            return ImportDelegateOperation(DelegateProperty, Operation, Str, Start, DestData, SubobjectOuter,
                                           PortFlags, Warn);
        }
    }

    const int32 Index = ReadSubscript(Struct, Str, Warn);
    // For fixed-size properties, Index must be below ArrayDim. -1 passes this check and is written
    // to element 0 below. For dynamic arrays, -1 means the text is imported as the whole array.
    if (ArrayProperty == nullptr && Index >= Property->ArrayDim)
    {
        if (Warn != nullptr)
        {
            Warn->LogfAt(ELogVerbosity::Warning, TEXT("Out of bound array default property (%i/%i): %s"), Index,
                         Property->ArrayDim, Start);
        }
        return Str;
    }
    // The text is outside input: a subscript may not grow a dynamic array without limit.
    if (ArrayProperty != nullptr && Index >= 0
        && (int64(Index) + 1) * int64(ArrayProperty->Inner->ElementSize) > MaxGrownArrayBytes)
    {
        // The product is computed in int64 so a large Index cannot overflow. With 4-byte elements,
        // index 4194303 needs exactly 16 MiB and passes, while 4194304 is rejected here.
        if (Warn != nullptr)
        {
            Warn->LogfAt(ELogVerbosity::Warning, TEXT("Array default property subscript too large (%i): %s"), Index,
                         Start);
        }
        return Str;
    }

    // The pair is recorded before the value is parsed. A later identical pair is therefore refused
    // even if this value fails to import.
    const FDefinedProperty Defined{Property, Index};
    for (const FDefinedProperty& Entry : DefinedProperties)
    {
        if (Entry == Defined)
        {
            if (Warn != nullptr)
            {
                Warn->LogfAt(ELogVerbosity::Warning, TEXT("redundant data: %s"), Start);
            }
            return Str;
        }
    }
    DefinedProperties.Add(Defined);

    Str = SkipWhitespace(Str);
    if (*Str != TEXT('='))
    {
        if (Warn != nullptr)
        {
            Warn->LogfAt(ELogVerbosity::Warning, TEXT("Missing '=' in default properties assignment: %s"), Start);
        }
        // Steps past the unexpected character so the caller still makes progress.
        return StepOver(Str);
    }
    ++Str;
    Str = SkipWhitespace(Str);
    // An empty value such as "A=" or "A=," changes nothing, but the pair is already recorded as
    // defined.
    if (*Str == 0 || *Str == TEXT(',') || *Str == TEXT(')'))
    {
        return Str;
    }
    // The Name member whose outer is named Object is never assigned from text. Str is returned at
    // its value, which is left unconsumed.
    if (Property->GetFName() == FName(TEXT("Name")) && Property->GetOuter() != nullptr
        && Property->GetOuter()->GetFName() == FName(TEXT("Object")))
    {
        return Str;
    }

    // Import errors are collected first and then forwarded one line at a time at Warning level.
    FStringCollectorDevice ImportErrors;
    ImportErrors.bEmitLineTerminator = true;
    const TCHAR* Result = nullptr;
    if (ArrayProperty != nullptr && Index >= 0)
    {
        FScriptArrayHelper ArrayHelper(ArrayProperty, ArrayProperty->ContainerPtrToValuePtr<void>(DestData));
        // The size check above bounds how far this call can enlarge the array.
        ArrayHelper.GrowToIndex(Index);
        Result = ArrayProperty->Inner->ImportTextChecked(Str, ArrayHelper.GetRawPtr(Index), PortFlags, SubobjectOuter,
                                                         &ImportErrors);
    }
    else
    {
        // Fixed-size element address; Index -1 is mapped to element 0.
        Result = Property->ImportTextChecked(Str, Property->ContainerPtrToValuePtr<void>(DestData, Index > 0 ? Index : 0),
                                             PortFlags, SubobjectOuter, &ImportErrors);
    }

    if (ImportErrors.GetCollected().Len() > 0)
    {
        ForwardCollectedLines(ImportErrors.GetCollected(), Warn, ELogVerbosity::Warning);
    }
    else if ((Result == nullptr || Result == Str) && Warn != nullptr)
    {
        Warn->LogfAt(ELogVerbosity::Warning, TEXT("Invalid property value in defaults: %s"), Start);
    }
    // When the import returns nullptr, the value's start is returned so the caller still gets a
    // position.
    return Result != nullptr ? Result : Str;
}

// For each property in the class's PropertyChain, looks up the key "<PropertyName>=" in Parms and
// imports the found text into Object. Properties declared directly on UObject are skipped.
// Failures are only logged, to the warning context when one is set or otherwise to the console
// feedback device.
void ImportPropertiesFromParameters(UObject* Object, const TCHAR* Parms)
{
    if (Object == nullptr || Parms == nullptr)
    {
        return;
    }
    FOutputDevice* Warn = GWarningContext != nullptr ? static_cast<FOutputDevice*>(GWarningContext)
                                                      : static_cast<FOutputDevice*>(GetConsoleFeedbackDevice());
    UClass* ObjectClass = UObject::StaticClass();
    for (UProperty* Property = Object->GetClass()->PropertyChain; Property != nullptr;
         Property = Property->NextInPropertyChain)
    {
        if (Property->GetOuter() == ObjectClass)
        {
            continue;
        }
        const FString Key = Property->GetName() + TEXT("=");
        FString Value;
        // The import restriction is checked only for properties whose key was found in Parms.
        if (FParser::Value(Parms, *Key, Value) && Property->CheckImportRestriction(PORT_None, Warn))
        {
            Property->ImportText(*Value, Property->ContainerPtrToValuePtr<void>(Object), PORT_None, Object, Warn);
        }
    }
}

// Returns false without calling when Object or Str is null, the first token is empty or unknown,
// or no function has that name. It also returns false when the function lacks FUNC_Exec and
// bForceCallWithNonExec is false, or when a parameter cannot be read. Otherwise it calls the
// function through ProcessEvent and returns true.
bool CallFunctionByNameWithArguments(UObject* Object, const TCHAR* Str, FOutputDevice& Ar, UObject* Executor,
                                     bool bForceCallWithNonExec)
{
    if (Object == nullptr || Str == nullptr)
    {
        return false;
    }
    FString FunctionToken;
    if (!FParser::Token(&Str, FunctionToken, true))
    {
        return false;
    }
    // Find mode: a token that was never a name cannot name a function, so it fails without adding
    // a name.
    const FName FunctionName(*FunctionToken, ENameFindMode::Find);
    if (FunctionName.IsNone())
    {
        return false;
    }
    UFunction* Function = Object->FindFunction(FunctionName);
    if (Function == nullptr || (!Function->HasAnyFunctionFlags(FUNC_Exec) && !bForceCallWithNonExec))
    {
        return false;
    }

    UProperty* LastParameter = nullptr;
    for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property != nullptr && Property->HasAnyPropertyFlags(CPF_Parm)
            && !Property->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            LastParameter = Property;
        }
    }
    // Only when the last non-return parameter is a string property does it become
    // RestOfLineParameter and get port flags 1. Every other parameter is read with flags 3.
    UProperty* RestOfLineParameter = Cast<UStrProperty>(LastParameter) != nullptr ? LastParameter : nullptr;

    const int32 BlockSize = Function->ParamBlockSize;
    // The block is at least 1 byte and zero-filled, so the return value and any unread parameter
    // start from all-zero bytes.
    uint8* Parms = static_cast<uint8*>(FMemory::Malloc(SIZE_T(BlockSize > 0 ? BlockSize : 1), 16));
    FMemory::Memzero(Parms, SIZE_T(BlockSize > 0 ? BlockSize : 1));

    bool bAllParametersRead = true;
    bool bFirstParameter = true;
    for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
    {
        UProperty* Parameter = Cast<UProperty>(Field);
        if (Parameter == nullptr || !Parameter->HasAnyPropertyFlags(CPF_Parm)
            || Parameter->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            continue;
        }
        const bool bWasFirst = bFirstParameter;
        bFirstParameter = false;
        // Only the first parameter can take Executor, and only when Executor is of that
        // parameter's object class. Otherwise the first parameter is read from Str like the rest.
        if (bWasFirst && Executor != nullptr)
        {
            UObjectPropertyBase* ObjectParameter = Cast<UObjectPropertyBase>(Parameter);
            if (ObjectParameter != nullptr && ObjectParameter->PropertyClass != nullptr
                && Executor->IsA(ObjectParameter->PropertyClass))
            {
                ObjectParameter->SetObjectPropertyValue(ObjectParameter->ContainerPtrToValuePtr<void>(Parms), Executor);
                continue;
            }
        }
        Str = SkipArgumentSeparators(Str);
        const uint32 ParameterPortFlags = Parameter == RestOfLineParameter ? 1u : 3u;
        const TCHAR* Result =
            Parameter->ImportTextChecked(Str, Parameter->ContainerPtrToValuePtr<void>(Parms), ParameterPortFlags,
                                         nullptr, nullptr);
        // The first unreadable parameter stops reading, and the function is then not called.
        if (Result == nullptr || Result == Str)
        {
            ReportBadParameter(Ar, Function, Parameter);
            bAllParametersRead = false;
            break;
        }
        Str = Result;
    }

    if (bAllParametersRead)
    {
        Object->ProcessEvent(Function, Parms);
    }

    // Every parameter without CPF_NoDestructor is destroyed whether or not the call happened,
    // including the return value and unread parameters.
    for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
    {
        UProperty* Parameter = Cast<UProperty>(Field);
        if (Parameter != nullptr && Parameter->HasAnyPropertyFlags(CPF_Parm)
            && !Parameter->HasAnyPropertyFlags(CPF_NoDestructor))
        {
            Parameter->DestroyValue(Parameter->ContainerPtrToValuePtr<void>(Parms));
        }
    }
    FMemory::Free(Parms);
    // A call skipped for a parameter that could not be read is a failure.
    return bAllParametersRead;
}
