// The textual property kinds: text export and import with escapes, comparison, value
// operations, serialization (transient texts), class registration and creation from
// member declarations.
#include "UObject/PropertyString.h"

#include "Internationalization/Text.h"
#include "Misc/OutputDevice.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

// A plain structure described by member declarations (no object of its own).
struct FStringFixture
{
    // Each member maps to one property kind in DeclaredMembersBecomeTextualProperties: FString to
    // a string property, FName to a name property and FText to a text property.
    FString Label;
    FName Tag;
    FText Caption;
    // A fixed array of two becomes a single string property with ArrayDim 2, and member-list
    // export writes it element by element as Lines[i].
    FString Lines[2];
};

namespace
{
// Printable ASCII (32 to 126) is kept as it is, and every other code unit is written as four hex
// digits in angle brackets, so a tab shows as <0009>. Comparing these std::strings is
// case-sensitive, unlike FString equality, so case changes are caught.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR C = Text[Index];
        if (C >= 32 && C < 127)
        {
            Out.push_back(char(C));
        }
        else
        {
            char Escaped[16];
            std::snprintf(Escaped, sizeof(Escaped), "<%04x>", unsigned(C));
            Out += Escaped;
        }
    }
    return Out;
}

std::string Utf8(const TCHAR* Text)
{
    // A null pointer is treated as the empty string, so table cases with a null value (the None
    // name) can still be printed in failure messages.
    return Utf8(FString(Text ? Text : TEXT("")));
}

// Collects the lines written to it.
class FLineCollector : public FOutputDevice
{
public:
    std::vector<FString> Lines;
    // Each Write call adds one entry, which lets a test assert that a failed import reported
    // exactly one error line.
    void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.push_back(FString(Text)); }
};

class StringPropertyTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite. It starts the object system only if it is not already running,
        // then processes compiled-in registrations so the property classes exist before any test
        // creates one.
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    template <class T>
    static T* MakeProperty()
    {
        // Each property is a fresh object in the transient package. EXPECT_NE is used because a
        // gtest ASSERT cannot be used in a function that returns a value, so callers still receive
        // the pointer even when it is null.
        T* Property = NewObject<T>(GetTransientPackageObject());
        EXPECT_NE(Property, nullptr);
        return Property;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// Text export

TEST_F(StringPropertyTest, ExportTable)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    UNameProperty* NameProp = MakeProperty<UNameProperty>();

    struct FCase
    {
        const TCHAR* Value;
        uint32 PortFlags;
        const TCHAR* Expected;
    };
    // Strings and texts share the string form.
    const FCase StringCases[] = {
        {TEXT("plain words"), 0, TEXT("plain words")},
        {TEXT("a\"b\\c"), 0, TEXT("a\"b\\c")},
        {TEXT(""), 0, TEXT("")},
        {TEXT(""), PORT_Quoted, TEXT("")},
        {TEXT("abc"), PORT_Quoted, TEXT("\"abc\"")},
        {TEXT("back\\slash"), PORT_Quoted, TEXT("\"back\\\\slash\"")},
        {TEXT("line\nfeed"), PORT_Quoted, TEXT("\"line\\nfeed\"")},
        {TEXT("carriage\rreturn"), PORT_Quoted, TEXT("\"carriage\\rreturn\"")},
        {TEXT("it's"), PORT_Quoted, TEXT("\"it\\'s\"")},
        {TEXT("say \"hi\""), PORT_Quoted, TEXT("\"say \\\"hi\\\"\"")},
        {TEXT("\\n"), PORT_Quoted, TEXT("\"\\\\n\"")},
    };
    // Each string case runs through both the string and the text property with the same flags. The
    // text is built with FromString, and its export must match the string's. With PORT_Quoted, a
    // backslash is doubled, line feed and carriage return become backslash n and backslash r,
    // quotes and apostrophes gain a backslash, and the whole value is wrapped in double quotes. An
    // empty value stays empty rather than becoming two quotes. Without the flag the value passes
    // through unchanged.
    for (const FCase& Case : StringCases)
    {
        const FString Value(Case.Value);
        // Export appends to Out instead of replacing it, which the expected "prefix:" checks.
        FString Out(TEXT("prefix:"));
        Str->ExportTextItem(Out, &Value, nullptr, nullptr, Case.PortFlags);
        EXPECT_EQ(Utf8(Out), "prefix:" + Utf8(Case.Expected)) << "string " << Utf8(Case.Value);

        const FText Text = FText::FromString(Value);
        FString TextOut;
        TextProp->ExportTextItem(TextOut, &Text, nullptr, nullptr, Case.PortFlags);
        EXPECT_EQ(Utf8(TextOut), Utf8(Case.Expected)) << "text " << Utf8(Case.Value);
    }

    // The None name exports as the word None without the flag but as nothing when delimited. Other
    // names are quoted whole when delimited, and a path name passes through unchanged without the
    // flag.
    const FCase NameCases[] = {
        {nullptr, 0, TEXT("None")},
        {nullptr, PORT_Quoted, TEXT("")},
        {TEXT("Foo"), 0, TEXT("Foo")},
        {TEXT("Foo"), PORT_Quoted, TEXT("\"Foo\"")},
        {TEXT("Item_3"), PORT_Quoted, TEXT("\"Item_3\"")},
        {TEXT("/Game/Map.Map:Sub"), 0, TEXT("/Game/Map.Map:Sub")},
    };
    for (const FCase& Case : NameCases)
    {
        // A null case value stands for the default FName, which is None.
        const FName Value = Case.Value ? FName(Case.Value) : FName();
        FString Out;
        NameProp->ExportTextItem(Out, &Value, nullptr, nullptr, Case.PortFlags);
        EXPECT_EQ(Utf8(Out), Utf8(Case.Expected)) << "name " << Utf8(Case.Value);
    }
}

// ---------------------------------------------------------------------------------------
// Text import

TEST_F(StringPropertyTest, DelimitedRoundTripKeepsEveryCharacter)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    // The values sit around the escape rules: real tabs (one at the end, one alone, one before a
    // digit), literal backslash-t and backslash-digit sequences, line ends, both quote kinds,
    // mixed case and characters outside ASCII.
    const TCHAR* Values[] = {
        TEXT("tab\tinside"), TEXT("ends with tab\t"), TEXT("\t"), TEXT("\t\t0"), TEXT("line\nfeed\r\n"),
        TEXT("quote \" and ' and \\"), TEXT("\\t is not a tab"), TEXT("\\09"), TEXT("MiXeD CaSe"),
        TEXT("wide \u00e9\u4e2d"),
    };
    for (const TCHAR* Raw : Values)
    {
        const FString Original(Raw);
        FString Exported;
        Str->ExportTextItem(Exported, &Original, nullptr, nullptr, PORT_Quoted);
        // This length is recorded before the trailing member is appended, because the import must
        // stop exactly there.
        const int32 ExportedLen = Exported.Len();
        // A following member must not be swallowed.
        Exported += TEXT(",Next=1");

        FString Imported(TEXT("untouched"));
        // ImportText returns the position after the text it consumed, or null on failure; Imported
        // starts non-empty so a partial write would show.
        const TCHAR* End = Str->ImportText(*Exported, &Imported, PORT_Quoted, nullptr);
        ASSERT_NE(End, nullptr) << Utf8(Exported);
        // End minus the buffer start counts the consumed characters. Matching ExportedLen means
        // the closing quote was taken and ",Next=1" was left for the caller.
        EXPECT_EQ(End - *Exported, ExportedLen) << Utf8(Exported);
        // Exact characters: FString equality ignores case.
        EXPECT_EQ(Utf8(Imported), Utf8(Original)) << Utf8(Exported);
        // The length check catches an escape that decoded to a different number of characters.
        EXPECT_EQ(Imported.Len(), Original.Len());

        FText ImportedText;
        const TCHAR* TextEnd = TextProp->ImportText(*Exported, &ImportedText, PORT_Quoted, nullptr);
        ASSERT_NE(TextEnd, nullptr);
        // The text property reads the same delimited form, so it must stop at the same character
        // as the string property.
        EXPECT_EQ(TextEnd, End);
        EXPECT_EQ(Utf8(ImportedText.ToString()), Utf8(Original));
    }
}

TEST_F(StringPropertyTest, PlainImportTakesTheRestOfTheText)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    const FString Buffer(TEXT("  \"all\" of it, \\n too"));
    FString Value;
    // Without PORT_Quoted the whole remaining buffer is taken literally. Leading spaces, the
    // quotes and the backslash-n pair stay as they are, and End lands on the terminating zero.
    const TCHAR* End = Str->ImportText(*Buffer, &Value, 0, nullptr);
    ASSERT_NE(End, nullptr);
    EXPECT_EQ(*End, 0);
    EXPECT_EQ(End - *Buffer, Buffer.Len());
    EXPECT_EQ(Utf8(Value), Utf8(Buffer));

    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    FText Text;
    ASSERT_NE(TextProp->ImportText(TEXT("Hello"), &Text, 0, nullptr), nullptr);
    EXPECT_EQ(Utf8(Text.ToString()), "Hello");
    // Imported texts are made from a string.
    EXPECT_TRUE(Text.IsCultureInvariant());
    // The imported text is culture-invariant but not transient, so it would be saved as itself,
    // unlike the transient case in the serialization test.
    EXPECT_FALSE(Text.IsTransient());
}

TEST_F(StringPropertyTest, DelimitedImportFailuresLeaveTheValue)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    struct FCase
    {
        const TCHAR* Buffer;
        const TCHAR* Message; // null: fails silently
    };
    // Only a missing opening quote is reported, with the whole buffer echoed after the colon. A
    // leading space also counts as missing, because delimited import does not skip whitespace
    // here. An unterminated value, a raw line feed inside the quotes and a lone trailing backslash
    // fail without a message.
    const FCase Cases[] = {
        {TEXT("word"), TEXT("Missing opening '\"' in string property value: word")},
        {TEXT(" \"lead\""), TEXT("Missing opening '\"' in string property value:  \"lead\"")},
        {TEXT(""), TEXT("Missing opening '\"' in string property value: ")},
        {TEXT("\"unterminated"), nullptr},
        {TEXT("\"broken\nline\""), nullptr},
        {TEXT("\"escape at end\\"), nullptr},
    };
    for (const FCase& Case : Cases)
    {
        FLineCollector Errors;
        FString Value(TEXT("kept"));
        // A null result together with the unchanged "kept" value shows that a failed parse leaves
        // the destination as it was.
        EXPECT_EQ(Str->ImportText(Case.Buffer, &Value, PORT_Quoted, nullptr, &Errors), nullptr) << Utf8(Case.Buffer);
        EXPECT_EQ(Utf8(Value), "kept");
        if (Case.Message != nullptr)
        {
            ASSERT_EQ(Errors.Lines.size(), 1u) << Utf8(Case.Buffer);
            EXPECT_EQ(Utf8(Errors.Lines[0]), Utf8(Case.Message));
        }
        else
        {
            EXPECT_TRUE(Errors.Lines.empty()) << Utf8(Case.Buffer);
        }

        FText Text = FText::FromString(FString(TEXT("kept")));
        // The text property gets no error device here, so only its null result and its unchanged
        // value are checked.
        EXPECT_EQ(TextProp->ImportText(Case.Buffer, &Text, PORT_Quoted, nullptr, nullptr), nullptr);
        EXPECT_EQ(Utf8(Text.ToString()), "kept");
    }
}

TEST_F(StringPropertyTest, NameImportTable)
{
    UNameProperty* NameProp = MakeProperty<UNameProperty>();
    struct FCase
    {
        const TCHAR* Buffer;
        const TCHAR* Expected; // null: fails
        int32 Consumed;
    };
    // Unquoted names stop at the comma or space in these cases, so slashes, dots, colons, hyphens
    // and plus signs stay in the name: "/Game/Map.Map:Sub,Next" consumes 17 characters and
    // "Some-Name+1 rest" consumes 11. A quoted name consumes both quotes, which is 13 characters
    // for the two-word case, and stops before the parenthesis. An unterminated quote fails.
    const FCase Cases[] = {
        {TEXT("Foo"), TEXT("Foo"), 3},
        {TEXT("/Game/Map.Map:Sub,Next"), TEXT("/Game/Map.Map:Sub"), 17},
        {TEXT("Some-Name+1 rest"), TEXT("Some-Name+1"), 11},
        {TEXT("\"Quoted Name\")"), TEXT("Quoted Name"), 13},
        {TEXT("None"), TEXT("None"), 4},
        {TEXT("\"broken"), nullptr, 0},
    };
    for (const FCase& Case : Cases)
    {
        // The "Previous" value shows whether a failing import touched the destination.
        FName Value(TEXT("Previous"));
        const TCHAR* End = NameProp->ImportText(Case.Buffer, &Value, PORT_Quoted, nullptr);
        if (Case.Expected == nullptr)
        {
            EXPECT_EQ(End, nullptr) << Utf8(Case.Buffer);
            EXPECT_EQ(Utf8(Value.ToString()), "Previous");
            continue;
        }
        ASSERT_NE(End, nullptr) << Utf8(Case.Buffer);
        EXPECT_EQ(End - Case.Buffer, Case.Consumed) << Utf8(Case.Buffer);
        EXPECT_EQ(Utf8(Value.ToString()), Utf8(Case.Expected));
    }

    // A name exported delimited reads back as the same name; None exports as nothing.
    const FName Original(TEXT("Round_Trip"));
    FString Exported;
    NameProp->ExportTextItem(Exported, &Original, nullptr, nullptr, PORT_Quoted);
    FName Back;
    // The delimited export of Round_Trip must import back to an equal name.
    ASSERT_NE(NameProp->ImportText(*Exported, &Back, PORT_Quoted, nullptr), nullptr);
    EXPECT_EQ(Back, Original);
}

// ---------------------------------------------------------------------------------------
// Comparison

TEST_F(StringPropertyTest, IdenticalRules)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    const FString Lower(TEXT("value")), Upper(TEXT("VALUE")), Other(TEXT("values")), Empty;
    // String identity ignores case, so VALUE matches value, but values, which is one character
    // longer, does not.
    EXPECT_TRUE(Str->Identical(&Lower, &Upper));
    EXPECT_FALSE(Str->Identical(&Lower, &Other));
    // A null second pointer stands for the default value, so only an empty string is identical to
    // it.
    EXPECT_TRUE(Str->Identical(&Empty, nullptr));
    EXPECT_FALSE(Str->Identical(&Lower, nullptr));
    // A change of case only is not exported as a difference.
    FString Out;
    // ExportElementText returns false and writes nothing when the value is identical to its
    // default, here under the case-blind rule.
    EXPECT_FALSE(Str->ExportElementText(Out, &Upper, &Lower, nullptr, PORT_Quoted));
    EXPECT_TRUE(Out.IsEmpty());

    UNameProperty* NameProp = MakeProperty<UNameProperty>();
    // B is Thing with number 4, so the two names differ even though their text part matches. None
    // is identical to the null default.
    const FName A(TEXT("Thing")), B(TEXT("Thing"), 4), None;
    EXPECT_TRUE(NameProp->Identical(&A, &A));
    EXPECT_FALSE(NameProp->Identical(&A, &B));
    EXPECT_TRUE(NameProp->Identical(&None, nullptr));
    EXPECT_FALSE(NameProp->Identical(&A, nullptr));

    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    const FText Invariant = FText::FromString(FString(TEXT("Shown")));
    const FText InvariantUpper = FText::FromString(FString(TEXT("SHOWN")));
    const FText Transient = FText::MakeTransient(FString(TEXT("Shown")));
    const FText Plain(FString(TEXT("Shown")));
    const FText EmptyText;
    // Texts compare their kind as well as their string. Two culture-invariant texts differing only
    // in case are identical, but the same string made transient, or built with the plain
    // constructor, is not.
    EXPECT_TRUE(TextProp->Identical(&Invariant, &InvariantUpper));
    EXPECT_FALSE(TextProp->Identical(&Invariant, &Transient));
    EXPECT_FALSE(TextProp->Identical(&Invariant, &Plain));
    EXPECT_TRUE(TextProp->Identical(&EmptyText, nullptr));
    EXPECT_FALSE(TextProp->Identical(&Invariant, nullptr));
}

// ---------------------------------------------------------------------------------------
// Value operations and layout

TEST_F(StringPropertyTest, LayoutOfTheThreeKinds)
{
    struct FCase
    {
        UProperty* Property;
        int32 Size;
        int32 Alignment;
        uint64 ComputedFlags;
        bool bByReference;
        const char* CppType;
    };
    // The expected computed flags per kind are the whole computed set for names, only
    // CPF_ZeroConstructor for strings, and none for texts. Names are passed by value, while
    // strings and texts are passed by reference.
    const FCase Cases[] = {
        {MakeProperty<UNameProperty>(), int32(sizeof(FName)), 4, CPF_ComputedFlags, false, "FName"},
        {MakeProperty<UStrProperty>(), int32(sizeof(FString)), 8, CPF_ZeroConstructor, true, "FString"},
        {MakeProperty<UTextProperty>(), int32(sizeof(FText)), 8, 0, true, "FText"},
    };
    TArray<uint8> Unused;
    FMemoryReader DummyArchive(Unused);
    for (const FCase& Case : Cases)
    {
        // Stale computed bits (e.g. from a loaded description) are replaced by the kind's own.
        Case.Property->PropertyFlags = CPF_ComputedFlags & ~Case.ComputedFlags;
        // Flags start as exactly the computed bits the kind should not have. The masked check
        // after linking therefore fails if any stale bit survives or if an own bit is missing. The
        // reader over an empty array holds no bytes.
        Case.Property->LinkValueLayout(DummyArchive);
        EXPECT_EQ(Case.Property->ElementSize, Case.Size) << Case.CppType;
        EXPECT_EQ(Case.Property->PropertyFlags & CPF_ComputedFlags, Case.ComputedFlags) << Case.CppType;
        // Alignment is checked on its own because it need not equal the size: a name is 8 bytes
        // but aligned to 4.
        EXPECT_EQ(Case.Property->GetValueAlignment(), Case.Alignment) << Case.CppType;
        EXPECT_EQ(Case.Property->PassesArgumentByReference(), Case.bByReference) << Case.CppType;
        EXPECT_EQ(Utf8(Case.Property->GetCPPType()), Case.CppType);
        EXPECT_TRUE(Case.Property->GetCPPTypeForwardDeclaration().IsEmpty());
    }
    // These pin the sizes the table's alignments are read against: 8 bytes for FName and 16 for
    // FString.
    EXPECT_EQ(sizeof(FName), 8u);
    EXPECT_EQ(sizeof(FString), 16u);
}

TEST_F(StringPropertyTest, InitCopyClearDestroyOverFixedArrays)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    // ArrayDim 2 makes the whole-value operations cover both elements of each buffer.
    Str->ArrayDim = 2;
    // This is raw aligned storage. Strings exist in it only after InitValueOfKind and must be
    // destroyed with DestroyValue before the buffers go out of scope.
    alignas(FString) uint8 SourceMemory[2 * sizeof(FString)];
    alignas(FString) uint8 DestMemory[2 * sizeof(FString)];
    Str->InitValueOfKind(SourceMemory);
    Str->InitValueOfKind(DestMemory);
    FString* Source = reinterpret_cast<FString*>(SourceMemory);
    FString* Dest = reinterpret_cast<FString*>(DestMemory);
    EXPECT_TRUE(Source[0].IsEmpty() && Source[1].IsEmpty());
    Source[0] = TEXT("first");
    Source[1] = TEXT("second");
    // CopyCompleteValue copies ArrayDim elements, so both strings arrive in Dest.
    Str->CopyCompleteValue(Dest, Source);
    EXPECT_EQ(Utf8(Dest[0]), "first");
    EXPECT_EQ(Utf8(Dest[1]), "second");
    // Copies own their characters.
    Source[0] = TEXT("changed");
    EXPECT_EQ(Utf8(Dest[0]), "first");
    // ClearValue acts on a single element, so Dest[0] keeps its value.
    Str->ClearValue(&Dest[1]);
    EXPECT_TRUE(Dest[1].IsEmpty());
    EXPECT_EQ(Utf8(Dest[0]), "first");
    // DestroyValue also covers ArrayDim elements, which ends both strings in each buffer.
    Str->DestroyValue(SourceMemory);
    Str->DestroyValue(DestMemory);

    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    TextProp->ArrayDim = 2;
    alignas(FText) uint8 TextSource[2 * sizeof(FText)];
    alignas(FText) uint8 TextDest[2 * sizeof(FText)];
    // Texts are set up with InitializeValue, and both buffers start as two empty texts.
    TextProp->InitializeValue(TextSource);
    TextProp->InitializeValue(TextDest);
    FText* Texts = reinterpret_cast<FText*>(TextSource);
    FText* TextCopies = reinterpret_cast<FText*>(TextDest);
    EXPECT_TRUE(Texts[0].IsEmpty() && Texts[1].IsEmpty());
    Texts[1] = FText::MakeTransient(FString(TEXT("12")));
    TextProp->CopyCompleteValue(TextDest, TextSource);
    EXPECT_EQ(Utf8(TextCopies[1].ToString()), "12");
    // The copy keeps the transient kind. Clearing then empties the string and drops the transient
    // kind as well.
    EXPECT_TRUE(TextCopies[1].IsTransient());
    TextProp->ClearValue(&TextCopies[1]);
    EXPECT_TRUE(TextCopies[1].IsEmpty());
    EXPECT_FALSE(TextCopies[1].IsTransient());
    TextProp->DestroyValue(TextSource);
    TextProp->DestroyValue(TextDest);

    UNameProperty* NameProp = MakeProperty<UNameProperty>();
    FName Names[2] = {FName(TEXT("A")), FName(TEXT("B"))};
    FName NameCopies[2];
    NameProp->ArrayDim = 2;
    // Names sit in ordinary arrays, and the element count is passed to CopyValuesOfKind
    // explicitly.
    NameProp->CopyValuesOfKind(NameCopies, Names, 2);
    EXPECT_EQ(NameCopies[0], Names[0]);
    EXPECT_EQ(NameCopies[1], Names[1]);
    NameProp->ClearValueOfKind(&NameCopies[0]);
    // A cleared name is None.
    EXPECT_TRUE(NameCopies[0].IsNone());
}

// ---------------------------------------------------------------------------------------
// Serialization

TEST_F(StringPropertyTest, StringAndNameSerializeRoundTrip)
{
    UStrProperty* Str = MakeProperty<UStrProperty>();
    UNameProperty* NameProp = MakeProperty<UNameProperty>();
    FString StrOut(TEXT("stored \u00e9 value"));
    FName NameOut(TEXT("Stored_Name"), 7);
    TArray<uint8> Bytes;
    {
        // The writer is scoped so it is finished before a reader opens the same bytes.
        FMemoryWriter Writer(Bytes, true);
        Str->SerializeItem(Writer, &StrOut);
        NameProp->SerializeItem(Writer, &NameOut);
    }
    FString StrIn;
    FName NameIn;
    FMemoryReader Reader(Bytes, true);
    // Reads must follow the write order, string first and then name.
    Str->SerializeItem(Reader, &StrIn);
    NameProp->SerializeItem(Reader, &NameIn);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(Utf8(StrIn), Utf8(StrOut));
    // The number 7 survives the round trip, so a name serializes its number part along with its
    // text.
    EXPECT_EQ(NameIn, NameOut);
}

TEST_F(StringPropertyTest, TransientTextSavesTheErrorTextAndKeepsTheValue)
{
    UTextProperty* TextProp = MakeProperty<UTextProperty>();
    FText Value = FText::MakeTransient(FString(TEXT("42 apples")));

    TArray<uint8> Bytes;
    {
        // The archive is marked persistent, as when saving to disk.
        FMemoryWriter Writer(Bytes, /*bIsPersistent*/ true);
        TextProp->SerializeItem(Writer, &Value);
    }
    // The live value is left alone.
    EXPECT_EQ(Utf8(Value.ToString()), "42 apples");
    EXPECT_TRUE(Value.IsTransient());

    FText Loaded;
    FMemoryReader Reader(Bytes, true);
    TextProp->SerializeItem(Reader, &Loaded);
    EXPECT_FALSE(Reader.HasError());
    // A persistent save writes an error text that quotes the original string in place of the
    // transient text. Loading yields that message as an ordinary, non-transient text.
    EXPECT_EQ(Utf8(Loaded.ToString()), "ERR: Transient text cannot be serialized \"42 apples\".");
    EXPECT_FALSE(Loaded.IsTransient());

    // A non-persistent archive (copying in memory) keeps the transient text as it is.
    TArray<uint8> MemoryBytes;
    {
        FMemoryWriter Writer(MemoryBytes, false);
        TextProp->SerializeItem(Writer, &Value);
    }
    FText Copied;
    FMemoryReader MemoryReader(MemoryBytes, false);
    TextProp->SerializeItem(MemoryReader, &Copied);
    EXPECT_EQ(Utf8(Copied.ToString()), "42 apples");
    // Through a non-persistent archive the transient kind survives as well as the string.
    EXPECT_TRUE(Copied.IsTransient());

    // Ordinary texts are saved as themselves.
    FText Invariant = FText::FromString(FString(TEXT("kept text")));
    TArray<uint8> InvariantBytes;
    {
        FMemoryWriter Writer(InvariantBytes, true);
        TextProp->SerializeItem(Writer, &Invariant);
    }
    FText InvariantIn;
    FMemoryReader InvariantReader(InvariantBytes, true);
    TextProp->SerializeItem(InvariantReader, &InvariantIn);
    // The culture-invariant text round-trips through a persistent archive unchanged.
    EXPECT_EQ(Utf8(InvariantIn.ToString()), "kept text");
}

// ---------------------------------------------------------------------------------------
// Registration and creation

TEST_F(StringPropertyTest, ClassesAreRegisteredWithTheirFlags)
{
    struct FCase
    {
        UClass* Class;
        const char* Name;
        uint64 CastFlag;
    };
    const FCase Cases[] = {
        {UNameProperty::StaticClass(), "NameProperty", 0x2000},
        {UStrProperty::StaticClass(), "StrProperty", 0x4000},
        {UTextProperty::StaticClass(), "TextProperty", 0x40000000},
    };
    for (const FCase& Case : Cases)
    {
        // Registered class names drop the U prefix.
        EXPECT_EQ(Utf8(Case.Class->GetName()), Case.Name);
        EXPECT_EQ(Case.Class->GetSuperClass(), UProperty::StaticClass()) << Case.Name;
        EXPECT_EQ(Case.Class->ClassWithin, UField::StaticClass()) << Case.Name;
        // Masking both flags checks in one comparison that intrinsic is set and abstract is clear.
        EXPECT_EQ(Case.Class->ClassFlags & (CLASS_Intrinsic | CLASS_Abstract), CLASS_Intrinsic) << Case.Name;
        // Own bit plus the inherited property and field bits.
        EXPECT_EQ(Case.Class->CastBits, Case.CastFlag | CASTCLASS_UProperty | CASTCLASS_UField) << Case.Name;
        // All three classes are placed in the /Script/CoreUObject package.
        EXPECT_EQ(Utf8(Case.Class->GetOutermost()->GetName()), "/Script/CoreUObject");
    }
    // The tag type name for a string property is its class name.
    EXPECT_EQ(Utf8(MakeProperty<UStrProperty>()->GetTagTypeName().ToString()), "StrProperty");
}

TEST_F(StringPropertyTest, DeclaredMembersBecomeTextualProperties)
{
    using namespace VtReflection;
    TArray<FPropertyDeclaration> Declarations;
    // Each declaration takes its property kind from the member's declared type through decltype,
    // its offset from the member's position in the structure, and the flags given.
    Declarations.Add(MakePropertyDeclaration<decltype(FStringFixture::Label)>(
        "Label", VT_MEMBER_OFFSET(FStringFixture, Label), CPF_Edit));
    Declarations.Add(MakePropertyDeclaration<decltype(FStringFixture::Tag)>(
        "Tag", VT_MEMBER_OFFSET(FStringFixture, Tag), 0));
    Declarations.Add(MakePropertyDeclaration<decltype(FStringFixture::Caption)>(
        "Caption", VT_MEMBER_OFFSET(FStringFixture, Caption), CPF_Edit | CPF_SaveGame));
    Declarations.Add(MakePropertyDeclaration<decltype(FStringFixture::Lines)>(
        "Lines", VT_MEMBER_OFFSET(FStringFixture, Lines), 0));

    UStruct* Struct = NewObject<UStruct>(GetTransientPackageObject(), UStruct::StaticClass(), TEXT("StringFixture"));
    ASSERT_NE(Struct, nullptr);
    // Four declarations give four properties: Lines counts once even though it has two elements.
    EXPECT_EQ(CreatePropertiesFromDeclarations(Struct, Declarations), 4);
    // StaticLink runs only after the properties exist.
    Struct->StaticLink(false);

    struct FCase
    {
        const TCHAR* Member;
        UClass* Kind;
        int32 Offset;
        int32 ArrayDim;
        uint64 Flags;
    };
    const FCase Cases[] = {
        {TEXT("Label"), UStrProperty::StaticClass(), VT_MEMBER_OFFSET(FStringFixture, Label), 1, CPF_Edit},
        {TEXT("Tag"), UNameProperty::StaticClass(), VT_MEMBER_OFFSET(FStringFixture, Tag), 1, 0},
        {TEXT("Caption"), UTextProperty::StaticClass(), VT_MEMBER_OFFSET(FStringFixture, Caption), 1,
         CPF_Edit | CPF_SaveGame},
        {TEXT("Lines"), UStrProperty::StaticClass(), VT_MEMBER_OFFSET(FStringFixture, Lines), 2, 0},
    };
    for (const FCase& Case : Cases)
    {
        UProperty* Property = FindObject<UProperty>(Struct, Case.Member);
        ASSERT_NE(Property, nullptr) << Utf8(Case.Member);
        EXPECT_EQ(Property->GetClass(), Case.Kind) << Utf8(Case.Member);
        EXPECT_EQ(Property->Offset, Case.Offset) << Utf8(Case.Member);
        EXPECT_EQ(Property->ArrayDim, Case.ArrayDim) << Utf8(Case.Member);
        // Computed bits are masked off so that only the declared flags are compared.
        EXPECT_EQ(Property->PropertyFlags & ~CPF_ComputedFlags, Case.Flags) << Utf8(Case.Member);
    }

    // Member-list export of a value against its defaults: only changed members, delimited.
    FStringFixture Defaults;
    Defaults.Label = TEXT("same");
    FStringFixture Value;
    Value.Label = TEXT("SAME"); // differs in case only: not written
    Value.Tag = FName(TEXT("Marked"));
    Value.Caption = FText::FromString(FString(TEXT("say \"hi\"")));
    Value.Lines[1] = TEXT("col1\tcol2\t");
    FString Exported;
    // Traced: Label differs from its default only in case, so it is skipped. Lines[0] equals the
    // empty default. Tag, Caption and Lines[1] are written quoted inside parentheses, even with
    // port flags 0. The inner quotes of the caption gain backslashes, and each tab in Lines[1]
    // becomes backslash 09.
    ExportStructPropertiesText(Struct, Exported, &Value, &Defaults, nullptr, 0);
    EXPECT_EQ(Utf8(Exported), "(Tag=\"Marked\",Caption=\"say \\\"hi\\\"\",Lines[1]=\"col1\\09col2\\09\")");

    // Each written element reads back through its property.
    FStringFixture Back;
    UProperty* Lines = FindObject<UProperty>(Struct, TEXT("Lines"));
    ASSERT_NE(Lines, nullptr);
    // Find returns the start of "Lines[1]=", which is 9 characters long, so LinesAt is the value's
    // opening quote.
    const int32 LinesAt = Exported.Find(TEXT("Lines[1]=")) + 9;
    // ContainerPtrToValuePtr with index 1 addresses Back.Lines[1].
    const TCHAR* End = Lines->ImportText(*Exported + LinesAt, Lines->ContainerPtrToValuePtr<void>(&Back, 1),
                                         PORT_Quoted, nullptr);
    ASSERT_NE(End, nullptr);
    // The import stops on the closing parenthesis, just past the value's closing quote, and the
    // backslash 09 escapes decode back to tabs.
    EXPECT_EQ(*End, TCHAR(')'));
    EXPECT_EQ(Utf8(Back.Lines[1]), Utf8(Value.Lines[1]));
}
