// The JSON value model, the reader with its tree builder, and the writer's exact layout.
#include "Json.h"
#include "../Fuzz/JsonTreeWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    // Exact (case-sensitive) text for comparisons; FString equality ignores case.
    std::string ToStd(const FString& Text)
    {
        std::string Result;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            const TCHAR Character = (*Text)[Index];
            if (Character < 128)
            {
                Result += char(Character);
            }
            else
            {
                char Escape[16];
                std::snprintf(Escape, sizeof(Escape), "\\u%04X", unsigned(Character));
                Result += Escape;
            }
        }
        return Result;
    }

    // Widens each byte on its own without decoding UTF-8. The cast through unsigned char keeps
    // bytes 128..255 from becoming negative units.
    FString FromStd(const std::string& Text)
    {
        FString Result;
        for (char Character : Text)
        {
            Result.AppendChar(TCHAR(static_cast<unsigned char>(Character)));
        }
        return Result;
    }

    // Returns the root only when ReadObject succeeds, so a null result covers reader errors,
    // unclosed scopes and a root array alike. The reader's message is copied out either way, which
    // lets a caller tell a root array (empty message) from a syntax error.
    TSharedPtr<FJsonRecord> Parse(const std::string& Text, FString* OutError = nullptr)
    {
        TSharedPtr<FJsonPullReader> Reader = FJsonStringPullReader::Create(FromStd(Text));
        TSharedPtr<FJsonRecord> Root;
        const bool bOk = FJsonTreeBuilder::ReadObject(Reader, Root);
        if (OutError)
        {
            *OutError = Reader->GetErrorMessage();
        }
        return bOk ? Root : TSharedPtr<FJsonRecord>();
    }

    // Each helper wraps a new value in a shared pointer typed as the base FJsonItem, the form that
    // SetField and the array constructor take.
    TSharedPtr<FJsonItem> Str(const char* Text) { return TSharedPtr<FJsonItem>(new FJsonItemString(FromStd(Text))); }
    TSharedPtr<FJsonItem> Num(double Value) { return TSharedPtr<FJsonItem>(new FJsonItemNumber(Value)); }
    TSharedPtr<FJsonItem> Bool(bool bValue) { return TSharedPtr<FJsonItem>(new FJsonItemBoolean(bValue)); }
}

TEST(JsonItem, ConversionsBetweenKinds)
{
    // One row per value: whether TryGetNumber succeeds, what AsNumber gives (0 when it fails),
    // what TryGetBool gives, and the exact AsString text.
    struct FCase
    {
        TSharedPtr<FJsonItem> Value;
        bool bIsNumber;
        double Number;
        bool bBool;
        const char* String;
    };
    // "1e3" is not plain decimal text, so it is no number, yet it is a true boolean. A Number is
    // written with at least one digit after the point, so 0 gives "0.0". A Boolean reads as 1 or
    // 0.
    const FCase Cases[] = {
        { Str("12.5"), true, 12.5, true, "12.5" },
        { Str("-3"), true, -3.0, true, "-3" },
        { Str("0"), true, 0.0, false, "0" },
        { Str("1e3"), false, 0.0, true, "1e3" },
        { Str("abc"), false, 0.0, false, "abc" },
        { Str("yes"), false, 0.0, true, "yes" },
        { Str("off"), false, 0.0, false, "off" },
        { Str("7"), true, 7.0, true, "7" },
        { Num(0.0), true, 0.0, false, "0.0" },
        { Num(3.0), true, 3.0, true, "3.0" },
        { Num(0.1), true, 0.1, true, "0.1" },
        { Bool(true), true, 1.0, true, "true" },
        { Bool(false), true, 0.0, false, "false" },
    };
    for (const FCase& C : Cases)
    {
        // The label joins AsString and the kind name so that a failing row names itself.
        const std::string Label = ToStd(C.Value->AsString()) + " (" + ToStd(C.Value->GetKindName()) + ")";
        double Number = -99.0;
        EXPECT_EQ(C.Value->TryGetNumber(Number), C.bIsNumber) << Label;
        EXPECT_DOUBLE_EQ(C.Value->AsNumber(), C.Number) << Label;
        // Starts as the opposite of the expected answer, so a TryGetBool that left it untouched
        // would fail the next check.
        bool bValue = !C.bBool;
        // Every row must read as a boolean, strings included.
        EXPECT_TRUE(C.Value->TryGetBool(bValue)) << Label;
        EXPECT_EQ(bValue, C.bBool) << Label;
        EXPECT_EQ(ToStd(C.Value->AsString()), std::string(C.String)) << Label;
        // Scalars fall back to the shared empty array and to the very same empty record, compared
        // by pointer.
        EXPECT_TRUE(C.Value->AsArray().IsEmpty()) << Label;
        EXPECT_EQ(C.Value->AsObject().Get(), FJsonItem::GetEmptyObject().Get()) << Label;
    }
}

TEST(JsonItem, ContainersAndNullFallBackToNeutralValues)
{
    // Null reads as nothing: each try form must fail and leave its preset output alone.
    FJsonItemNull Null;
    double Number = 5.0;
    FString String = TEXT("kept");
    bool bValue = true;
    EXPECT_FALSE(Null.TryGetNumber(Number));
    EXPECT_FALSE(Null.TryGetString(String));
    EXPECT_FALSE(Null.TryGetBool(bValue));
    EXPECT_EQ(Number, 5.0);
    EXPECT_EQ(ToStd(String), "kept");
    EXPECT_TRUE(bValue);
    EXPECT_EQ(Null.AsNumber(), 0.0);
    EXPECT_FALSE(Null.AsBool());
    EXPECT_TRUE(Null.AsString().IsEmpty());
    // AsObject on null still gives a valid pointer (the shared empty record), so a caller may
    // dereference it.
    ASSERT_TRUE(Null.AsObject().IsValid());
    EXPECT_TRUE(Null.AsObject()->GetFields().IsEmpty());

    TSharedPtr<FJsonRecord> Record(new FJsonRecord());
    Record->SetField(TEXT("a"), Num(1.0));
    FJsonItemObject Object(Record);
    // The object value hands back the record pointer it was built with.
    EXPECT_EQ(Object.AsObject().Get(), Record.Get());
    EXPECT_TRUE(Object.AsString().IsEmpty());
    EXPECT_EQ(ToStd(Object.GetKindName()), "Object");

    // An array is not a boolean: AsBool falls back to false even with two elements.
    FJsonItemArray Array({ Num(1.0), Str("x") });
    ASSERT_EQ(Array.AsArray().Num(), 2);
    EXPECT_EQ(ToStd(Array.AsArray()[1]->AsString()), "x");
    EXPECT_FALSE(Array.AsBool());
}

TEST(JsonRecord, FieldsIgnoreCaseAndKeepTheirOrder)
{
    FJsonRecord Record;
    // "Name" matches "name" ignoring case, so this third call replaces the first field in place.
    // Two fields remain; the first is now spelled "Name" and holds "second", and "Other" stays
    // second.
    Record.SetField(TEXT("name"), Str("first"));
    Record.SetField(TEXT("Other"), Num(2.0));
    Record.SetField(TEXT("Name"), Str("second"));
    ASSERT_EQ(Record.GetFields().Num(), 2);
    EXPECT_EQ(ToStd(Record.GetFields()[0].Name), "Name");
    EXPECT_EQ(ToStd(Record.GetFields()[0].Value->AsString()), "second");
    EXPECT_EQ(ToStd(Record.GetFields()[1].Name), "Other");
    EXPECT_EQ(ToStd(Record.GetStringField(TEXT("NAME"))), "second");

    // A field with a null value pointer exists, yet TryGetField reports it as null while GetField
    // makes a new Null value. Asking for a kind the field lacks also gives Null.
    Record.SetField(TEXT("Empty"), TSharedPtr<FJsonItem>());
    EXPECT_FALSE(Record.TryGetField(TEXT("Empty")).IsValid());
    EXPECT_EQ(Record.GetField(TEXT("Empty"))->GetKind(), EJsonKind::Null);
    EXPECT_EQ(Record.GetField(TEXT("Other"), EJsonKind::Array)->GetKind(), EJsonKind::Null);
    EXPECT_EQ(Record.GetField(TEXT("Other"))->GetKind(), EJsonKind::Number);

    // Missing fields give neutral results. A Number field asked for as an array gives the shared
    // empty array.
    EXPECT_TRUE(Record.GetStringField(TEXT("Missing")).IsEmpty());
    EXPECT_EQ(Record.GetNumberField(TEXT("Missing")), 0.0);
    EXPECT_TRUE(Record.GetArrayField(TEXT("Missing")).IsEmpty());
    EXPECT_TRUE(Record.GetArrayField(TEXT("Other")).IsEmpty());
    FString String = TEXT("kept");
    bool bValue = true;
    // The preset "kept" must survive the failed call. A null-valued field fails TryGetBoolField
    // like a missing one.
    EXPECT_FALSE(Record.TryGetStringField(TEXT("Missing"), String));
    EXPECT_FALSE(Record.TryGetBoolField(TEXT("Empty"), bValue));
    EXPECT_EQ(ToStd(String), "kept");
}

TEST(JsonRecord, IntegerFieldsRoundAndCheckTheirRange)
{
    struct FCase
    {
        double Value;
        bool bInt32;
        int32 Int32;
        bool bUInt32;
        uint32 UInt32;
    };
    // Int32 rounds half away from zero (2.5 to 3, -2.5 to -3). UInt32 adds 0.5 and truncates, so
    // 0.4 gives 0 and every negative row fails. The rows at 2147483647/2147483648 and
    // 4294967295/4294967296 probe each range's edges.
    const FCase Cases[] = {
        { 2.5, true, 3, true, 3u },
        { -2.5, true, -3, false, 0u },
        { 0.4, true, 0, true, 0u },
        { -1.0, true, -1, false, 0u },
        { 2147483647.0, true, 2147483647, true, 2147483647u },
        { 2147483648.0, false, 0, true, 2147483648u },
        { -2147483648.0, true, int32(-2147483647 - 1), false, 0u },
        { 4294967295.0, false, 0, true, 4294967295u },
        { 4294967296.0, false, 0, false, 0u },
    };
    for (const FCase& C : Cases)
    {
        FJsonRecord Record;
        Record.SetField(TEXT("N"), Num(C.Value));
        // Outputs start at 77 so the checks can tell a failed call (77 kept) from a write.
        int32 Int32 = 77;
        uint32 UInt32 = 77;
        EXPECT_EQ(Record.TryGetInt32Field(TEXT("N"), Int32), C.bInt32) << C.Value;
        EXPECT_EQ(Int32, C.bInt32 ? C.Int32 : 77) << C.Value;
        EXPECT_EQ(Record.TryGetUInt32Field(TEXT("N"), UInt32), C.bUInt32) << C.Value;
        EXPECT_EQ(UInt32, C.bUInt32 ? C.UInt32 : 77u) << C.Value;
    }
    // A numeric string counts as a number and "twelve" does not; a missing field fails too.
    FJsonRecord Record;
    Record.SetField(TEXT("S"), Str("12"));
    Record.SetField(TEXT("W"), Str("twelve"));
    int32 Int32 = 0;
    EXPECT_TRUE(Record.TryGetInt32Field(TEXT("S"), Int32));
    EXPECT_EQ(Int32, 12);
    EXPECT_FALSE(Record.TryGetInt32Field(TEXT("W"), Int32));
    EXPECT_FALSE(Record.TryGetInt32Field(TEXT("Missing"), Int32));
}

TEST(JsonRecord, StringArrayFieldStopsAtTheFirstNonString)
{
    TSharedPtr<FJsonRecord> Record = Parse(R"({"Mixed": ["a", 2], "Stops": ["x", {}, "y"], "Empty": [], "Scalar": "s"})");
    ASSERT_TRUE(Record.IsValid());

    // The output is appended to, not cleared. "existing" stays first, then comes "a", then the
    // number 2 read as the string "2.0".
    TArray<FString> Strings;
    Strings.Add(TEXT("existing"));
    EXPECT_TRUE(Record->TryGetStringArrayField(TEXT("Mixed"), Strings));
    ASSERT_EQ(Strings.Num(), 3);
    EXPECT_EQ(ToStd(Strings[1]), "a");
    EXPECT_EQ(ToStd(Strings[2]), "2.0");

    // The empty object at index 1 stops the read with false. The "x" already appended is kept, and
    // "y" is never reached.
    TArray<FString> Partial;
    EXPECT_FALSE(Record->TryGetStringArrayField(TEXT("Stops"), Partial));
    ASSERT_EQ(Partial.Num(), 1);
    EXPECT_EQ(ToStd(Partial[0]), "x");

    // An empty array succeeds with nothing added. A scalar or a missing field fails, and None
    // stays empty across all three calls.
    TArray<FString> None;
    EXPECT_TRUE(Record->TryGetStringArrayField(TEXT("Empty"), None));
    EXPECT_FALSE(Record->TryGetStringArrayField(TEXT("Scalar"), None));
    EXPECT_FALSE(Record->TryGetStringArrayField(TEXT("Missing"), None));
    EXPECT_TRUE(None.IsEmpty());
}

TEST(JsonReader, AcceptsAndRefusesDocuments)
{
    struct FCase
    {
        const char* Text;
        // Null when the document is accepted; else the start of the error message.
        const char* Error;
    };
    // Lenient points: a trailing comma is accepted in an array but not in an object, and
    // true/false/null match in any letter case. Ch counts the characters read on the line when the
    // error is raised, so in {"a": 1,} the closing brace is the ninth. A root array fails with no
    // message at all.
    const FCase Cases[] = {
        { "{}", nullptr },
        { "  \r\n\t{ }\r\n\r\n", nullptr },
        { R"({"a": [1,]})", nullptr },
        { R"({"a": [ ]})", nullptr },
        { R"({"t": TRUE, "f": False, "n": NULL})", nullptr },
        { R"({"n": [-0, 0.5, 1E+10, 2e-3, 10, 0e0]})", nullptr },
        { R"({"a": 1,})", "String token expected, but not found. Line: 1 Ch: 9" },
        { R"({name: 1})", "Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 5" },
        { R"({"a": nah})", "Invalid Json Token. Check" },
        { R"({"a": yes})", "Invalid Json Token. Line: 1 Ch: 7" },
        { R"({"a": 01})", "Poorly formed Json Number Token." },
        { R"({"a": +1})", "Poorly formed Json Number Token." },
        { R"({"a": 1.})", "Poorly formed Json Number Token." },
        { R"({"a": .5})", "Poorly formed Json Number Token." },
        { R"({"a": 1e})", "Poorly formed Json Number Token." },
        { R"({"a": -})", "Poorly formed Json Number Token." },
        { R"({"a": 1 "b": 2})", "Comma token expected, but not found." },
        { R"({"a" 1})", "Colon token expected, but not found." },
        { R"({"a": [1 2]})", "Comma token expected, but not found." },
        { R"({"a": [,1]})", "Unknown Error Occurred" },
        { R"({"a": "x\q"})", "Bad Json escaped char." },
        { R"({"a": "\u12G4"})", "Invalid Hexadecimal digit parsed." },
        { R"({"a": "abc)", "String Token Abruptly Ended." },
        { R"({"a": "\u12)", "String Token Abruptly Ended." },
        { R"({"a": @})", "Invalid Json Token. Line: 1 Ch: 7" },
        { "{} {}", "Unexpected additional input found." },
        { "{} x", "Unexpected additional input found." },
        { R"({"a": {})", "Improperly formatted." },
        { "1", "Open Curly or Square Brace token expected, but not found." },
        { "]", "Open Curly or Square Brace token expected, but not found." },
        { "   ", "Invalid Json Token. Line: 1 Ch: 3" },
        { "", "Null Stream" },
        { "[1, 2]", "" },
        // A closing bracket of the other kind never closes a scope.
        { "[}", "Closing token does not match the open scope. Line: 1 Ch: 2" },
        { R"({"FileVersion":3,"Modules":[[}]})", "Closing token does not match the open scope." },
        { R"({"a": ]})", "Closing token does not match the open scope." },
    };
    // A refused document must give no root, and its message must begin with the expected text
    // (rfind at 0 is a prefix test). An expected empty string thus matches any message.
    for (const FCase& C : Cases)
    {
        FString Error;
        TSharedPtr<FJsonRecord> Root = Parse(C.Text, &Error);
        if (C.Error == nullptr)
        {
            // An accepted document must also leave the message empty.
            EXPECT_TRUE(Root.IsValid()) << C.Text << ": " << ToStd(Error);
            EXPECT_TRUE(Error.IsEmpty()) << C.Text;
        }
        else
        {
            EXPECT_FALSE(Root.IsValid()) << C.Text;
            EXPECT_EQ(ToStd(Error).rfind(C.Error, 0), 0u) << C.Text << ": " << ToStd(Error);
        }
    }
}

TEST(JsonReader, BuildsTheTree)
{
    // The document holds every escape kind, nested containers of each kind, and two names that
    // differ only in case.
    TSharedPtr<FJsonRecord> Root = Parse(
        R"({"Name": "Tab\tQuote\" \/ \u00e9", "Count": 2e-3, "On": true, "Off": false, "None": null,)"
        R"( "List": [1, "two", [3], {"Four": 4}], "Child": {"Deep": {"Value": -12.25}}, "Dup": 1, "dup": 2})");
    ASSERT_TRUE(Root.IsValid());
    EXPECT_EQ(ToStd(Root->GetStringField(TEXT("Name"))), "Tab\tQuote\" / \\u00E9");
    EXPECT_DOUBLE_EQ(Root->GetNumberField(TEXT("Count")), 0.002);
    bool bValue = false;
    EXPECT_TRUE(Root->TryGetBoolField(TEXT("On"), bValue));
    EXPECT_TRUE(bValue);
    EXPECT_TRUE(Root->TryGetBoolField(TEXT("Off"), bValue));
    EXPECT_FALSE(bValue);
    EXPECT_EQ(Root->TryGetField(TEXT("None"))->GetKind(), EJsonKind::Null);

    // A mixed array keeps its element order and kinds: number, string, nested array, object.
    const TArray<TSharedPtr<FJsonItem>>& List = Root->GetArrayField(TEXT("List"));
    ASSERT_EQ(List.Num(), 4);
    EXPECT_EQ(List[0]->AsNumber(), 1.0);
    EXPECT_EQ(ToStd(List[1]->AsString()), "two");
    ASSERT_EQ(List[2]->AsArray().Num(), 1);
    EXPECT_EQ(List[2]->AsArray()[0]->AsNumber(), 3.0);
    EXPECT_EQ(List[3]->AsObject()->GetNumberField(TEXT("Four")), 4.0);

    const TSharedPtr<FJsonRecord>& Deep = Root->GetField(TEXT("Child"))->AsObject()->GetField(TEXT("Deep"))->AsObject();
    EXPECT_EQ(Deep->GetNumberField(TEXT("Value")), -12.25);

    // A repeated name (ignoring case) replaces the earlier value in its place.
    EXPECT_EQ(Root->GetNumberField(TEXT("Dup")), 2.0);
    // Nine names are written but "dup" replaces "Dup", so eight fields remain. The replaced field
    // keeps the eighth place and takes the later spelling.
    const TArray<FJsonField>& Fields = Root->GetFields();
    ASSERT_EQ(Fields.Num(), 8);
    EXPECT_EQ(ToStd(Fields[7].Name), "dup");
    EXPECT_EQ(ToStd(Fields[5].Name), "List");
}

TEST(JsonReader, UnicodeEscapesGiveSingleUnits)
{
    TSharedPtr<FJsonRecord> Root = Parse(R"({"s": "a\ud83d\u0000b", "k\u0000": 1})");
    ASSERT_TRUE(Root.IsValid());
    const FString Value = Root->GetStringField(TEXT("s"));
    // The value must hold exactly three units, with 0xD83D kept as one unit in second place. The
    // key must be found under "k".
    ASSERT_EQ(Value.Len(), 3);
    EXPECT_EQ((*Value)[1], TCHAR(0xD83D));
    EXPECT_EQ(Root->GetNumberField(TEXT("k")), 1.0);
}

TEST(JsonReader, RootArrayIsNotAnObjectAndEventsCarryIdentifiers)
{
    FString Error;
    // A root array is refused without an error message, unlike a syntax error.
    EXPECT_FALSE(Parse("[{}]", &Error).IsValid());
    EXPECT_TRUE(Error.IsEmpty());

    TSharedPtr<FJsonPullReader> Reader = FJsonStringPullReader::Create(FromStd(R"({"a": [true, null], "b": {}})"));
    struct FExpected
    {
        EJsonEvent Event;
        const char* Identifier;
    };
    // Each event is paired with the identifier seen right after it. A value carries its field
    // name, while array elements and end events carry an empty one.
    const FExpected Expected[] = {
        { EJsonEvent::ObjectBegin, "" }, { EJsonEvent::ArrayBegin, "a" }, { EJsonEvent::Boolean, "" },
        { EJsonEvent::Null, "" }, { EJsonEvent::ArrayEnd, "" }, { EJsonEvent::ObjectBegin, "b" },
        { EJsonEvent::ObjectEnd, "" }, { EJsonEvent::ObjectEnd, "" },
    };
    for (const FExpected& E : Expected)
    {
        EJsonEvent Event = EJsonEvent::Error;
        ASSERT_TRUE(Reader->ReadNext(Event));
        EXPECT_EQ(Event, E.Event);
        EXPECT_EQ(ToStd(Reader->GetIdentifier()), E.Identifier);
    }
    // After the root ObjectEnd the document ends cleanly: ReadNext returns false with no message.
    EJsonEvent Event = EJsonEvent::Null;
    EXPECT_FALSE(Reader->ReadNext(Event));
    EXPECT_TRUE(Reader->GetErrorMessage().IsEmpty());

    // After an error every call returns false with the Error event.
    TSharedPtr<FJsonPullReader> Broken = FJsonStringPullReader::Create(TEXT("{,"));
    // The first call yields ObjectBegin. The comma then fails, and that error comes back once with
    // true.
    EXPECT_TRUE(Broken->ReadNext(Event));
    EXPECT_TRUE(Broken->ReadNext(Event));
    EXPECT_EQ(Event, EJsonEvent::Error);
    EXPECT_FALSE(Broken->ReadNext(Event));
    EXPECT_EQ(Event, EJsonEvent::Error);
}

TEST(JsonReader, ErrorPositionsCountLines)
{
    struct FCase
    {
        const char* Text;
        const char* Error;
    };
    const FCase Cases[] = {
        { "{\r\n\"a\": 1,\r\n  fx}", "Invalid Json Token. Check that your member names have quotes around them! Line: 3 Ch: 4" },
        // The line feed that ends a number (or a word) is read twice; it still counts once.
        { "{\"a\": 1\n\n \"b\": 2}", "Comma token expected, but not found. Line: 3 Ch: 4" },
        { "{\"a\": true\n\n@}", "Invalid Json Token. Line: 3 Ch: 1" },
    };
    for (const FCase& C : Cases)
    {
        FString Error;
        EXPECT_FALSE(Parse(C.Text, &Error).IsValid()) << C.Text;
        EXPECT_EQ(ToStd(Error), C.Error) << C.Text;
    }
}

TEST(JsonReader, BoundsNestingDepth)
{
    // The root object plus Depth-1 arrays inside field a give exactly Depth scopes, so
    // Nested(MaxDepth) is the deepest document accepted.
    auto Nested = [](int32 Depth)
    {
        std::string Text = "{\"a\":";
        Text += std::string(Depth - 1, '[');
        Text += std::string(Depth - 1, ']');
        return Text + "}";
    };
    FString Error;
    EXPECT_TRUE(Parse(Nested(FJsonPullReader::MaxDepth), &Error).IsValid()) << ToStd(Error);
    EXPECT_FALSE(Parse(Nested(FJsonPullReader::MaxDepth + 1), &Error).IsValid());
    EXPECT_EQ(ToStd(Error).rfind("Json nested too deeply.", 0), 0u) << ToStd(Error);
    // 200000 unclosed brackets must fail with the depth error rather than as a root array or at
    // the end of text, so the limit is checked as scopes open.
    EXPECT_FALSE(Parse(std::string(200000, '['), &Error).IsValid());
    EXPECT_EQ(ToStd(Error).rfind("Json nested too deeply.", 0), 0u) << ToStd(Error);
}

TEST(JsonEmitter, WritesTheLayoutExactly)
{
    FString Text;
    TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Text);
    // Each scope and field goes on its own line, indented one tab per level, with CR LF between
    // lines and none after the last closing brace.
    Writer->WriteObjectStart();
    Writer->WriteValue(TEXT("FileVersion"), 3);
    Writer->WriteArrayStart(TEXT("Modules"));
    Writer->WriteObjectStart();
    Writer->WriteValue(TEXT("Name"), TEXT("Game"));
    Writer->WriteObjectEnd();
    Writer->WriteArrayEnd();
    Writer->WriteObjectEnd();
    EXPECT_TRUE(Writer->Close());
    EXPECT_EQ(ToStd(Text),
        "{\r\n\t\"FileVersion\": 3,\r\n\t\"Modules\": [\r\n\t\t{\r\n\t\t\t\"Name\": \"Game\"\r\n\t\t}\r\n\t]\r\n}");
}

TEST(JsonEmitter, WritesValuesAndScopes)
{
    FString Text;
    TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Text);
    Writer->WriteObjectStart();
    // A whole value is written without a point (1 here, and Real's 1.0 below). Other values get up
    // to seventeen significant digits, so 0.1 gives 0.10000000000000001 and reads back to the same
    // double.
    Writer->WriteArrayStart(TEXT("Numbers"));
    Writer->WriteValue(1);
    Writer->WriteValue(0.1);
    Writer->WriteValue(-2.5e300);
    Writer->WriteArrayEnd();
    // After the booleans, null and the string each start a new line at the next indent, and the
    // closing bracket then gets its own line. An all-number array stays on one line inside blanks.
    Writer->WriteArrayStart(TEXT("Mixed"));
    Writer->WriteValue(true);
    Writer->WriteValue(false);
    Writer->WriteNull();
    Writer->WriteValue(TEXT("s"));
    Writer->WriteArrayEnd();
    Writer->WriteArrayStart(TEXT("Empty"));
    Writer->WriteArrayEnd();
    // A named object puts its opening brace on its own line, unlike a named array. An empty array
    // is written as [].
    Writer->WriteObjectStart(TEXT("Inner"));
    Writer->WriteObjectEnd();
    // Quote, backslash and the control escapes come out escaped; the slash is left as it is.
    Writer->WriteValue(TEXT("Escaped"), TEXT("q\"b\\s/\b\f\n\r\t\u00e9"));
    Writer->WriteValue(TEXT("Flag"), false);
    Writer->WriteNull(TEXT("Nothing"));
    Writer->WriteValue(TEXT("Big"), -2147483647 - 1);
    Writer->WriteValue(TEXT("Real"), 1.0);
    Writer->WriteObjectEnd();
    EXPECT_TRUE(Writer->Close());
    EXPECT_EQ(ToStd(Text),
        "{\r\n"
        "\t\"Numbers\": [ 1, 0.10000000000000001, -2.5000000000000001e+300 ],\r\n"
        "\t\"Mixed\": [ true, false,\r\n\t\tnull,\r\n\t\t\"s\"\r\n\t],\r\n"
        "\t\"Empty\": [],\r\n"
        "\t\"Inner\":\r\n\t{\r\n\t},\r\n"
        "\t\"Escaped\": \"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u00E9\",\r\n"
        "\t\"Flag\": false,\r\n"
        "\t\"Nothing\": null,\r\n"
        "\t\"Big\": -2147483648,\r\n"
        "\t\"Real\": 1\r\n"
        "}");

    // What the writer produces, the reader takes back.
    TSharedPtr<FJsonRecord> Root = Parse(ToStd(Text));
    ASSERT_TRUE(Root.IsValid());
    EXPECT_EQ(Root->GetArrayField(TEXT("Numbers"))[2]->AsNumber(), -2.5e300);
    EXPECT_EQ(Root->GetArrayField(TEXT("Numbers"))[1]->AsNumber(), 0.1);
    // Compared case-sensitively, since FString equality ignores case.
    EXPECT_EQ(Root->GetStringField(TEXT("Escaped")).Compare(TEXT("q\"b\\s/\b\f\n\r\t\u00e9"), ESearchCase::CaseSensitive), 0);
    EXPECT_EQ(Root->GetNumberField(TEXT("Big")), -2147483648.0);
}

TEST(JsonEmitter, CloseReportsOpenScopesAndStillStoresTheText)
{
    FString Text = TEXT("old");
    TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Text);
    // Close returns false with two scopes open, yet the partial text still replaces the
    // destination's old content.
    Writer->WriteArrayStart();
    Writer->WriteObjectStart();
    EXPECT_FALSE(Writer->Close());
    EXPECT_EQ(ToStd(Text), "[\r\n\t{");

    FString Indented;
    // Starting at indent level 1 adds no tabs before the opening brace, only before the closing
    // one.
    TSharedPtr<FJsonEmitter> Nested = FJsonStringEmitter::Create(&Indented, 1);
    Nested->WriteObjectStart();
    Nested->WriteObjectEnd();
    EXPECT_TRUE(Nested->Close());
    EXPECT_EQ(ToStd(Indented), "{\r\n\t}");
}

namespace
{
    // Calls JsonTreeWriter::WriteRecord between the root braces and checks Close, so each result
    // is a whole document.
    FString WriteTree(const FJsonRecord& Root)
    {
        FString Text;
        TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Text);
        Writer->WriteObjectStart();
        JsonTreeWriter::WriteRecord(*Writer, Root);
        Writer->WriteObjectEnd();
        EXPECT_TRUE(Writer->Close());
        return Text;
    }
}

TEST(JsonReader, NumbersReadAsTheCLibraryReadsThem)
{
    // The reader converts most numbers without the C library; each must still give the
    // very double that the C library gives for the same text.
    const std::string Longest = "0." + std::string(600, '0') + "1234567890123456789e+605";
    // Longest has over 600 characters; its exponent +605 lifts 1.23e-601 back to about 12345.68.
    // The other tokens include integers past 2^53 (9007199254740993), 19- and 20-digit integers,
    // the largest finite and smallest normal doubles, subnormals, underflow to signed zero and
    // overflow to infinity.
    const char* const Tokens[] = {
        "0", "-0", "7", "-42", "123456789012345", "-999999999999999", "1234567890123456", "9007199254740993",
        "-999999999999999999", "999999999999999999", "9999999999999999999", "18446744073709551616", "0.1", "-0.30000000000000004", "1E+10", "2e-3", "0e0", "1.7976931348623157e308",
        "2.2250738585072014e-308", "4.9406564584124654e-324", "2.4703282292062328e-324", "1e-400", "-1e-400",
        "1e999", "-1e999", "123456789012345678901234567890.123456789e-10", Longest.c_str(),
    };
    for (const char* Token : Tokens)
    {
        TSharedPtr<FJsonRecord> Root = Parse(std::string("{\"n\": ") + Token + "}");
        ASSERT_TRUE(Root.IsValid()) << Token;
        const double Read = Root->GetNumberField(TEXT("n"));
        const double Expected = std::strtod(Token, nullptr);
        // A NaN is allowed to match a NaN. The sign bit is checked on its own because -0 == 0
        // would otherwise pass; -1e-400 must read as -0.
        EXPECT_TRUE(Read == Expected || (std::isnan(Read) && std::isnan(Expected))) << Token << ": " << Read << " != " << Expected;
        EXPECT_EQ(std::signbit(Read), std::signbit(Expected)) << Token;
    }
}

TEST(JsonEmitter, WritesOnlyFiniteNumbers)
{
    const double Largest = std::numeric_limits<double>::max();
    struct FCase
    {
        double Value;
        const char* Written;
    };
    // Infinity is written as the largest finite double with its sign, and a NaN of either sign as
    // 0. A negative zero keeps its sign as -0.
    const FCase Cases[] = {
        { std::numeric_limits<double>::infinity(), "1.7976931348623157e+308" },
        { -std::numeric_limits<double>::infinity(), "-1.7976931348623157e+308" },
        { std::numeric_limits<double>::quiet_NaN(), "0" },
        { -std::numeric_limits<double>::quiet_NaN(), "0" },
        { Largest, "1.7976931348623157e+308" },
        { -0.0, "-0" },
    };
    for (const FCase& C : Cases)
    {
        FString Text;
        TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Text);
        // The same value is checked both as an array element and as a named field, which go
        // through different separator paths.
        Writer->WriteArrayStart();
        Writer->WriteValue(C.Value);
        Writer->WriteArrayEnd();
        EXPECT_TRUE(Writer->Close());
        EXPECT_EQ(ToStd(Text), std::string("[ ") + C.Written + " ]") << C.Written;

        FString Named;
        TSharedPtr<FJsonEmitter> NamedWriter = FJsonStringEmitter::Create(&Named);
        NamedWriter->WriteObjectStart();
        NamedWriter->WriteValue(TEXT("v"), C.Value);
        NamedWriter->WriteObjectEnd();
        EXPECT_TRUE(NamedWriter->Close());
        EXPECT_EQ(ToStd(Named), std::string("{\r\n\t\"v\": ") + C.Written + "\r\n}") << C.Written;
    }

    // A number beyond the range of a double reads as infinity and is written back as the
    // largest finite double, which reads again.
    TSharedPtr<FJsonRecord> Root = Parse(R"({"a":1e999, "b": [-1e999]})");
    ASSERT_TRUE(Root.IsValid());
    EXPECT_TRUE(std::isinf(Root->GetNumberField(TEXT("a"))));
    // 1e999 reads as infinity, is written as the largest double, and reads back as that finite
    // value.
    TSharedPtr<FJsonRecord> Again = Parse(ToStd(WriteTree(*Root)));
    ASSERT_TRUE(Again.IsValid());
    EXPECT_EQ(Again->GetNumberField(TEXT("a")), Largest);
    EXPECT_EQ(Again->GetArrayField(TEXT("b"))[0]->AsNumber(), -Largest);
}

TEST(JsonEmitter, WhatIsReadWritesAndReadsBackTheSame)
{
    // The documents cover empty scopes, every escape, paired and unpaired surrogates, a zero unit,
    // raw control characters, number extremes, literals in any case, names differing only in case
    // and deep nesting. The last record has 19 fields, where "F3" replaces "f3" after the record
    // has passed IndexedFieldCount.
    const char* const Documents[] = {
        "{}",
        R"({"a": [], "b": {}, "c": [[], [{}], {"d": []}]})",
        R"({"s": "plain", "e": "\"\\\/\b\f\n\r\t", "u": "\u00e9\u4e2d\ud83d\ude00\ud800x\udfff", "z": "a\u0000b", "empty": ""})",
        "{\"raw\": \"tab\there\x01\x1f end\", \"k\\u00e9y\": 1}",
        R"({"n": [0, -0, 1, -1, 0.1, 1e300, -2.5e-300, 4.9406564584124654e-324, 1e-400, 1e999, -1e999, 9007199254740993]})",
        R"({"big": 123456789012345678901234567890, "frac": 0.30000000000000004, "exp": 1E+10, "neg": -0.0})",
        R"({"t": true, "f": FALSE, "n": Null, "mixed": [true, 1, "1", null, [false]]})",
        R"({"Dup": 1, "dup": 2, "DUP": {"x": 3}, "other": 4})",
        R"({"deep": {"a": {"b": {"c": {"d": [1, [2, [3, {"e": "f"}]]]}}}}})",
        R"({"f1":1,"f2":2,"f3":3,"f4":4,"f5":5,"f6":6,"f7":7,"f8":8,"f9":9,"f10":10,"f11":11,"f12":12,"f13":13,)"
        R"("f14":14,"f15":15,"f16":16,"f17":17,"F3":33,"f18":18,"f19":19})",
    };
    for (const char* Document : Documents)
    {
        // Round trip: text to tree, tree to text, then text to tree again, compared by
        // JsonTreeCompare::IsSameRecord.
        TSharedPtr<FJsonRecord> Root = Parse(Document);
        ASSERT_TRUE(Root.IsValid()) << Document;
        const FString Written = WriteTree(*Root);
        TSharedPtr<FJsonRecord> Again = Parse(ToStd(Written));
        ASSERT_TRUE(Again.IsValid()) << Document << "\nwritten as\n" << ToStd(Written);
        EXPECT_TRUE(JsonTreeCompare::IsSameRecord(*Root, *Again)) << Document << "\nwritten as\n" << ToStd(Written);
        // Writing is stable: the text read back writes the same text again.
        EXPECT_EQ(ToStd(WriteTree(*Again)), ToStd(Written)) << Document;
    }
}

TEST(JsonRecord, ManyFieldsKeepTheirOrderAndIgnoreCase)
{
    // Beyond a handful of fields the record looks names up through its index; the answers
    // must not change when it starts doing so.
    FJsonRecord Record;
    // Forty fields pass IndexedFieldCount (16). After each add, every earlier name is looked up in
    // upper case and the next, absent name must miss, so any lookup gap after indexing starts
    // shows at once.
    for (int32 Index = 0; Index < 40; ++Index)
    {
        Record.SetField(FString::Printf(TEXT("Field%d"), Index), Num(Index));
        for (int32 Earlier = 0; Earlier <= Index; ++Earlier)
        {
            ASSERT_EQ(Record.GetNumberField(FString::Printf(TEXT("FIELD%d"), Earlier)), double(Earlier)) << Index;
        }
        EXPECT_FALSE(Record.TryGetField(FString::Printf(TEXT("Field%d"), Index + 1)).IsValid());
    }
    // "field7" replaces "Field7" through the index, keeping place 7 and taking the new spelling.
    // The moved FIELD39 string goes through the rvalue SetField, and "Last" then appends at place
    // 40.
    Record.SetField(TEXT("field7"), Num(70));
    FString Moved = TEXT("FIELD39");
    Record.SetField(std::move(Moved), Num(390));
    Record.SetField(TEXT("Last"), Str("end"));
    const TArray<FJsonField>& Fields = Record.GetFields();
    ASSERT_EQ(Fields.Num(), 41);
    EXPECT_EQ(ToStd(Fields[7].Name), "field7");
    EXPECT_EQ(Fields[7].Value->AsNumber(), 70.0);
    EXPECT_EQ(ToStd(Fields[39].Name), "FIELD39");
    EXPECT_EQ(Record.GetNumberField(TEXT("field39")), 390.0);
    EXPECT_EQ(ToStd(Fields[40].Name), "Last");
    EXPECT_EQ(ToStd(Record.GetStringField(TEXT("LAST"))), "end");
}
