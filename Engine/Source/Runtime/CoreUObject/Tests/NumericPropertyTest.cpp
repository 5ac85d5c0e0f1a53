// The numeric, byte and boolean property kinds: text export and import, conversions, binary
// and network serialization, enumeration names of byte values and bitfield bool storage.
#include "UObject/PropertyNumeric.h"

#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/ClassFlags.h"
#include "UObject/Enum.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Starts the object system only once, but processes pending compiled-in registrations on every
// call, so classes and enumerations registered since the last call are ready before a test uses
// them.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

std::string Narrow(const FString& Text)
{
    std::string Out;
    // Copies each TCHAR into a char by truncation, which keeps ASCII text unchanged. Non-ASCII
    // characters lose their high bits, so only ASCII names and values compare correctly.
    for (const TCHAR* Char = *Text; *Char; ++Char)
    {
        Out += char(*Char);
    }
    return Out;
}

std::string Narrow(const TCHAR* Text)
{
    return Narrow(FString(Text));
}

// Numbers each declared property, so every property made in this file has its own name within the
// transient package.
int32 GPropertyCounter = 0;

// A property made through the creator of its declared type, as a class builder makes it.
template <class TMember>
UProperty* MakeDeclaredProperty(uint64 Flags = 0)
{
    EnsureObjectSystem();
    const FString Name = FString::Printf(TEXT("NumericTestProperty%d"), ++GPropertyCounter);
    return CreatePropertyOfType(GetTransientPackageObject(), FName(*Name), VtReflection::TPropertyTypeOf<TMember>::Type,
                                0, Flags);
}

// Casts the declared property to the numeric base. A kind whose property class does not derive
// from it, such as bool, would come back null from the cast.
template <class TMember>
UNumericProperty* MakeNumeric()
{
    return Cast<UNumericProperty>(MakeDeclaredProperty<TMember>());
}

// The enumeration may be null. The network test uses this to get a plain byte property that
// carries no enumeration.
UByteProperty* MakeByteWithEnum(UEnum* Enum)
{
    UByteProperty* Property = Cast<UByteProperty>(MakeDeclaredProperty<uint8>());
    Property->Enum = Enum;
    return Property;
}

UBoolProperty* MakeBitfieldBool(uint8 Size, uint32 Mask)
{
    // Passing false asks for bitfield storage rather than a native bool. Size is the storage width
    // in bytes, and Mask selects the bit or bits inside that storage.
    UBoolProperty* Property = Cast<UBoolProperty>(MakeDeclaredProperty<bool>());
    Property->ConfigureBoolStorage(Size, false, Mask);
    return Property;
}

// An enumeration of Count entries (the generated maximum included), under a unique name.
UEnum* MakeEnumOfCount(int32 Count, bool bNamespaced = false)
{
    EnsureObjectSystem();
    static int32 Counter = 0;
    const FString EnumName = FString::Printf(TEXT("ENumTest%d"), ++Counter);
    TArray<FName> Names;
    // Only Count - 1 names are supplied, because construction adds the maximum entry. The
    // EXPECT_EQ after construction confirms that the total comes to Count.
    for (int32 Index = 0; Index < Count - 1; ++Index)
    {
        // Value names carry the counter as well as the index, so no two test enumerations share an
        // entry name. This keeps any lookup of an enumerator by its name unambiguous.
        const FString Value = FString::Printf(TEXT("NT%d_Value%d"), Counter, Index);
        // In the namespaced form each name is written as Enum::Value. The ImportText cases then
        // check that a bare value name still resolves.
        Names.Add(FName(bNamespaced ? *FString::Printf(TEXT("%s::%s"), *EnumName, *Value) : *Value));
    }
    UEnum* Enum = ConstructCompiledInEnum(GetTransientPackageObject(), *EnumName, Names, bNamespaced);
    EXPECT_EQ(Enum->NumEnums(), Count);
    return Enum;
}

// Archives that carry names as their text, as package archives carry them by index.
class FNameTextWriter : public FMemoryWriter
{
public:
    using FMemoryWriter::FMemoryWriter;
    // Saves the name as its string, so the matching reader can rebuild the same FName without a
    // shared name table.
    FArchive& SerializeName(FName& Value) override
    {
        FString Text = Value.ToString();
        return *this << Text;
    }
};

class FNameTextReader : public FMemoryReader
{
public:
    using FMemoryReader::FMemoryReader;
    FArchive& SerializeName(FName& Value) override
    {
        // Reads back the string written by FNameTextWriter and turns it into a name. Any plain
        // FString written to the same stream can therefore also be read back as an FName.
        FString Text;
        *this << Text;
        Value = FName(*Text);
        return *this;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// Numeric kinds

TEST(NumericProperty, ExportTextInEveryForm)
{
    struct FCase
    {
        UNumericProperty* Property;
        double Value;
        const char* Expected;
    };
    // Each value is first stored through SetValueFromDouble, so every kind's conversion from
    // double is exercised before its export. Floating kinds export with six decimals, and integer
    // kinds export without any.
    const FCase Cases[] = {
        {MakeNumeric<float>(), 1.5, "1.500000"},
        {MakeNumeric<double>(), -0.25, "-0.250000"},
        {MakeNumeric<int8>(), -3, "-3"},
        {MakeNumeric<uint8>(), 200, "200"},
        {MakeNumeric<int16>(), -32768, "-32768"},
        {MakeNumeric<uint16>(), 65535, "65535"},
        {MakeNumeric<int32>(), -2147483648.0, "-2147483648"},
        {MakeNumeric<uint32>(), 4294967295.0, "4294967295"},
    };
    for (const FCase& C : Cases)
    {
        // The eight-byte buffer is aligned for the widest kind, so it can hold a value of any kind
        // in the table.
        alignas(8) uint8 Value[8] = {};
        C.Property->SetValueFromDouble(Value, C.Value);
        // The buffer starts with a prefix, so the expectation also checks that ExportTextItem
        // appends to the string rather than replacing it.
        FString Text(TEXT("X="));
        C.Property->ExportTextItem(Text, Value, nullptr, nullptr, 0);
        EXPECT_EQ(Narrow(Text), std::string("X=") + C.Expected) << Narrow(C.Property->GetClass()->GetName());
    }

    // The 64-bit extremes do not pass through a double.
    int64 Min64 = std::numeric_limits<int64>::min();
    uint64 Max64 = std::numeric_limits<uint64>::max();
    FString Text;
    MakeNumeric<int64>()->ExportTextItem(Text, &Min64, nullptr, nullptr, 0);
    MakeNumeric<uint64>()->ExportTextItem(Text, &Max64, nullptr, nullptr, 0);
    // Both exports append to the same string, so the expected text is -9223372036854775808
    // immediately followed by 18446744073709551615.
    EXPECT_EQ(Narrow(Text), "-922337203685477580818446744073709551615");
}

TEST(NumericProperty, ImportTextTable)
{
    EnsureObjectSystem();
    // This enumeration is obtained before the table is built, so the CIM_ rows have registered
    // enumerator names to resolve against.
    StaticEnum_EInterpCurveMode();
    struct FCase
    {
        UNumericProperty* Property;
        const char16_t* Text;
        bool bSucceeds;
        int32 Consumed;
        double Expected;
    };
    // Consumed counts the characters ImportText steps over. Import stops at the first character
    // that cannot continue the number: ")" after 0Xff, "," after +7 and the space after -123 are
    // all left in place.
    const FCase Cases[] = {
        {MakeNumeric<int32>(), u"0x1F", true, 4, 31},
        {MakeNumeric<int32>(), u"0Xff)", true, 4, 255},
        {MakeNumeric<int32>(), u"--5", true, 3, 0},
        {MakeNumeric<int32>(), u"+7,", true, 2, 7},
        {MakeNumeric<int32>(), u"-123 ", true, 4, -123},
        {MakeNumeric<int8>(), u"300", true, 3, 44},
        {MakeNumeric<int16>(), u"-40000", true, 6, 25536},
        {MakeNumeric<uint32>(), u"4294967295", true, 10, 4294967295.0},
        {MakeNumeric<uint32>(), u"0xFFFFFFFF", true, 10, 4294967295.0},
        {MakeNumeric<int64>(), u"-1099511627776", true, 14, -1099511627776.0},
        {MakeNumeric<uint64>(), u"0x10", true, 4, 16},
        {MakeNumeric<uint64>(), u"010", true, 3, 8},
        {MakeNumeric<float>(), u"1e3", true, 1, 1000},
        {MakeNumeric<float>(), u"2.5f)", true, 4, 2.5},
        {MakeNumeric<double>(), u"-.5", true, 3, -0.5},
        {MakeNumeric<int32>(), u"CIM_Constant)", true, 12, 2},
        {MakeNumeric<uint8>(), u"CIM_CurveUser", true, 13, 3},
        {MakeNumeric<int32>(), u"NoSuchEnumerator", false, 0, 0},
        {MakeNumeric<int32>(), u")", false, 0, 0},
        {MakeNumeric<int32>(), u"", false, 0, 0},
        {MakeNumeric<float>(), u"x", false, 0, 0},
    };
    for (const FCase& C : Cases)
    {
        const std::string What = Narrow(C.Text) + " into " + Narrow(C.Property->GetClass()->GetName());
        alignas(8) uint8 Value[8];
        // The buffer is filled with the marker byte 0x5A, so any write made by a failed import
        // would show up in the check below.
        std::memset(Value, 0x5A, sizeof(Value));
        const TCHAR* End = C.Property->ImportText(C.Text, Value, 0, nullptr);
        if (!C.bSucceeds)
        {
            EXPECT_EQ(End, nullptr) << What;
            for (uint8 Byte : Value)
            {
                EXPECT_EQ(Byte, 0x5A) << What << ": a failed import leaves the value alone";
            }
            continue;
        }
        ASSERT_NE(End, nullptr) << What;
        EXPECT_EQ(End - C.Text, C.Consumed) << What;
        EXPECT_EQ(C.Property->GetValueAsDouble(Value), C.Expected) << What;
    }
    // Null text is rejected before the value pointer is used, so a null destination is acceptable
    // here.
    EXPECT_EQ(MakeNumeric<int32>()->ImportText(nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(NumericProperty, ExtremesReadBackAsExported)
{
    struct FCase
    {
        UNumericProperty* Property;
        uint64 Bits;
    };
    const FCase Cases[] = {
        {MakeNumeric<int8>(), uint64(uint8(-128))},       {MakeNumeric<uint8>(), 255},
        {MakeNumeric<int16>(), uint64(uint16(-32768))},   {MakeNumeric<uint16>(), 65535},
        {MakeNumeric<int32>(), uint64(uint32(INT32_MIN))}, {MakeNumeric<uint32>(), 0xFFFFFFFFull},
        {MakeNumeric<int64>(), 0x8000000000000000ull},    {MakeNumeric<uint64>(), ~0ull},
    };
    for (const FCase& C : Cases)
    {
        // The bit pattern lives in a 64-bit word, and the same word's address is handed to kinds
        // of every width. ReadBack starts at zero, so only bytes written by ImportText can make
        // the two values equal.
        uint64 Value = C.Bits;
        FString Text;
        C.Property->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
        uint64 ReadBack = 0;
        ASSERT_NE(C.Property->ImportText(*Text, &ReadBack, 0, nullptr), nullptr) << Narrow(Text);
        EXPECT_TRUE(C.Property->Identical(&Value, &ReadBack)) << Narrow(Text);
    }
}

TEST(NumericProperty, ConversionsBetweenKinds)
{
    UNumericProperty* Int8 = MakeNumeric<int8>();
    UNumericProperty* Int32 = MakeNumeric<int32>();
    UNumericProperty* UInt64 = MakeNumeric<uint64>();
    UNumericProperty* Float = MakeNumeric<float>();
    alignas(8) uint8 Value[8] = {};

    // Conversion from double truncates toward zero, so -2.7 stores -2 rather than -3.
    Int32->SetValueFromDouble(Value, -2.7);
    EXPECT_EQ(Int32->GetValueAsInt64(Value), -2);
    // A double outside int8's range wraps modulo 256, so 300 becomes 44.
    Int8->SetValueFromDouble(Value, 300.0);
    EXPECT_EQ(Int8->GetValueAsInt64(Value), 44);
    // int64 -1 stores 0xFF in int8. Reading it as uint64 sign-extends first, which gives all 64
    // bits set.
    Int8->SetValueFromInteger(Value, int64(-1));
    EXPECT_EQ(Int8->GetValueAsUInt64(Value), ~0ull) << "signed kinds widen by their sign";
    UInt64->SetValueFromInteger(Value, uint64(~0ull));
    EXPECT_EQ(UInt64->GetValueAsInt64(Value), -1);
    EXPECT_EQ(UInt64->GetValueAsText(Value), TEXT("18446744073709551615"));
    // 1.5e19 is above the int64 maximum (about 9.22e18), so the conversion into uint64 has to keep
    // the full unsigned range.
    UInt64->SetValueFromDouble(Value, 1.5e19);
    EXPECT_EQ(UInt64->GetValueAsUInt64(Value), 15000000000000000000ull);

    // 1e30 still fits in a float but not in int64. The test expects the integer read to clamp to
    // the int64 maximum and a NaN to read as 0.
    Float->SetValueFromDouble(Value, 1e30);
    EXPECT_EQ(Float->GetValueAsInt64(Value), std::numeric_limits<int64>::max()) << "clamped, not undefined";
    Float->SetValueFromDouble(Value, std::nan(""));
    EXPECT_EQ(Float->GetValueAsInt64(Value), 0);
    Float->SetValueFromInteger(Value, int64(-7));
    EXPECT_EQ(Float->GetValueAsDouble(Value), -7.0);

    EXPECT_TRUE(Float->IsFloatKind());
    EXPECT_FALSE(Float->IsIntegerKind());
    EXPECT_TRUE(Int8->IsIntegerKind());
    EXPECT_EQ(Int8->GetByteEnum(), nullptr);
}

TEST(NumericProperty, IdenticalComparesValuesAndNullAsZero)
{
    UNumericProperty* Float = MakeNumeric<float>();
    UNumericProperty* Int16 = MakeNumeric<int16>();
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Zero = 0.0f, NegativeZero = -0.0f, One = 1.0f;
    // Identical compares numeric values, not bits. NaN therefore differs even from itself, while
    // -0.0 matches 0.0.
    EXPECT_FALSE(Float->Identical(&NaN, &NaN));
    EXPECT_TRUE(Float->Identical(&NegativeZero, &Zero));
    // A null second pointer stands for a zero value of the kind. For example, 0.0f matches null
    // but 1.0f does not.
    EXPECT_TRUE(Float->Identical(&Zero, nullptr));
    EXPECT_FALSE(Float->Identical(&One, nullptr));
    const int16 Values[2] = {5, 5};
    EXPECT_TRUE(Int16->Identical(&Values[0], &Values[1]));
    EXPECT_FALSE(Int16->Identical(&Values[0], nullptr));
}

TEST(NumericProperty, SerializeItemWritesRawBytesAndSwapsOnRequest)
{
    UNumericProperty* Int32 = MakeNumeric<int32>();
    UNumericProperty* Double = MakeNumeric<double>();
    int32 Value = 0x01020304;
    double Real = -1.25;

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // The first write is in native order and the second is byte-swapped. The double that follows
    // adds eight more bytes, giving 4 + 4 + 8 = 16 in total.
    Int32->SerializeItem(Writer, &Value);
    Writer.SetByteSwapping(true);
    Int32->SerializeItem(Writer, &Value);
    Writer.SetByteSwapping(false);
    Double->SerializeItem(Writer, &Real);
    ASSERT_EQ(Bytes.Num(), 16);
    // The expected bytes assume a little-endian host. They are 04 03 02 01 for the native write of
    // 0x01020304, then 01 02 03 04 for the swapped write.
    const uint8 Expected[8] = {0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(Bytes.GetData(), Expected, 8), 0);
    EXPECT_EQ(Value, 0x01020304) << "saving swapped leaves the value alone";

    FMemoryReader Reader(Bytes);
    int32 First = 0, Second = 0;
    double ReadReal = 0;
    Int32->SerializeItem(Reader, &First);
    // Swapping is switched on for the second read only, matching how that word was written, so
    // both reads return 0x01020304.
    Reader.SetByteSwapping(true);
    Int32->SerializeItem(Reader, &Second);
    Reader.SetByteSwapping(false);
    Double->SerializeItem(Reader, &ReadReal);
    EXPECT_EQ(First, 0x01020304);
    EXPECT_EQ(Second, 0x01020304);
    EXPECT_EQ(ReadReal, -1.25);
}

TEST(NumericProperty, KindsAreRegisteredWithTheirLayoutAndTypeText)
{
    struct FCase
    {
        UProperty* Property;
        const char* ClassName;
        uint64 CastFlag;
        int32 Size;
        int32 Alignment;
        const char* CppType;
    };
    const FCase Cases[] = {
        {MakeDeclaredProperty<int8>(), "Int8Property", CASTCLASS_UInt8Property, 1, 1, "int8"},
        {MakeDeclaredProperty<uint8>(), "ByteProperty", CASTCLASS_UByteProperty, 1, 1, "uint8"},
        {MakeDeclaredProperty<int16>(), "Int16Property", CASTCLASS_UInt16Property, 2, 2, "int16"},
        {MakeDeclaredProperty<uint16>(), "UInt16Property", CASTCLASS_UUInt16Property, 2, 2, "uint16"},
        {MakeDeclaredProperty<int32>(), "IntProperty", CASTCLASS_UIntProperty, 4, 4, "int32"},
        {MakeDeclaredProperty<uint32>(), "UInt32Property", CASTCLASS_UUInt32Property, 4, 4, "uint32"},
        {MakeDeclaredProperty<int64>(), "Int64Property", CASTCLASS_UInt64Property, 8, 8, "int64"},
        {MakeDeclaredProperty<uint64>(), "UInt64Property", CASTCLASS_UUInt64Property, 8, 8, "uint64"},
        {MakeDeclaredProperty<float>(), "FloatProperty", CASTCLASS_UFloatProperty, 4, 4, "float"},
        {MakeDeclaredProperty<double>(), "DoubleProperty", CASTCLASS_UDoubleProperty, 8, 8, "double"},
        {MakeDeclaredProperty<bool>(), "BoolProperty", CASTCLASS_UBoolProperty, 1, 1, "bool"},
    };
    // These three flags are expected on every declared numeric and bool property, whatever flags
    // the declaration passed.
    const uint64 Computed = CPF_IsPlainOldData | CPF_ZeroConstructor | CPF_NoDestructor;
    for (const FCase& C : Cases)
    {
        ASSERT_NE(C.Property, nullptr) << C.ClassName;
        UClass* Class = C.Property->GetClass();
        EXPECT_EQ(Narrow(Class->GetName()), C.ClassName);
        EXPECT_EQ(Narrow(C.Property->GetTagTypeName().ToString()), C.ClassName);
        // Each property class is expected to be intrinsic and native, not abstract, and to carry
        // both its own cast flag and the general property cast flag.
        EXPECT_EQ(Class->ClassFlags & (CLASS_Intrinsic | CLASS_Native), uint32(CLASS_Intrinsic | CLASS_Native)) << C.ClassName;
        EXPECT_EQ(Class->ClassFlags & CLASS_Abstract, 0u) << C.ClassName;
        EXPECT_EQ(Class->CastBits & C.CastFlag, C.CastFlag) << C.ClassName;
        EXPECT_EQ(Class->CastBits & CASTCLASS_UProperty, uint64(CASTCLASS_UProperty)) << C.ClassName;
        // Bool is the only row that is not numeric. Its class derives straight from UProperty and
        // its type macro word is UBOOL instead of PROPERTY.
        const bool bIsNumeric = C.CastFlag != CASTCLASS_UBoolProperty;
        EXPECT_EQ(Class->GetSuperClass(), bIsNumeric ? UNumericProperty::StaticClass() : UProperty::StaticClass())
            << C.ClassName;
        EXPECT_EQ(Class->ClassWithin, UField::StaticClass()) << C.ClassName;
        EXPECT_EQ(Narrow(Class->GetOuter()->GetName()), "/Script/CoreUObject");
        EXPECT_EQ(C.Property->ElementSize, C.Size) << C.ClassName;
        EXPECT_EQ(C.Property->GetValueAlignment(), C.Alignment) << C.ClassName;
        // The declaration above is a plain native bool, so it also receives the plain-data flags.
        EXPECT_EQ(C.Property->PropertyFlags & Computed, Computed) << C.ClassName;
        EXPECT_EQ(Narrow(C.Property->GetCPPType()), C.CppType);
        EXPECT_TRUE(C.Property->GetCPPTypeForwardDeclaration().IsEmpty());
        FString Extended;
        EXPECT_EQ(Narrow(C.Property->GetTypeMacroWord(Extended)), bIsNumeric ? "PROPERTY" : "UBOOL");
    }
}

TEST(NumericProperty, FlagsGivenToTheDeclarationAreKept)
{
    // Flags given to the declaration are merged with the computed ones rather than replacing them.
    // The property object is also expected to be native and transient.
    UProperty* Property = MakeDeclaredProperty<float>(CPF_Edit | CPF_Net);
    EXPECT_TRUE(Property->HasAllPropertyFlags(CPF_Edit | CPF_Net | CPF_IsPlainOldData));
    EXPECT_TRUE(Property->HasAllFlags(RF_Native | RF_Transient));
}

// ---------------------------------------------------------------------------------------
// Byte kind with an enumeration

TEST(ByteProperty, EnumerationTextExportAndImport)
{
    // With four entries, values 0 to 2 are ordinary and value 3 is the generated maximum.
    UEnum* Enum = MakeEnumOfCount(4); // three values and the maximum
    UByteProperty* Property = MakeByteWithEnum(Enum);
    const FString First = Enum->GetEnumName(0);
    const FString Max = Enum->GetEnumName(3);

    struct FExport
    {
        uint8 Value;
        uint32 PortFlags;
        FString Expected;
    };
    // The maximum entry exports as (INVALID) unless PORT_ForCopy is set, and then only the maximum
    // itself gets its name. Values past it, such as 4 and 200, stay invalid either way.
    // PORT_NumericEnums exports the raw number.
    const FExport Exports[] = {
        {0, 0, First},
        {3, 0, FString(TEXT("(INVALID)"))},
        {3, PORT_ForCopy, Max},
        {4, PORT_ForCopy, FString(TEXT("(INVALID)"))},
        {200, 0, FString(TEXT("(INVALID)"))},
        {2, PORT_NumericEnums, FString(TEXT("2"))},
    };
    for (const FExport& C : Exports)
    {
        FString Text;
        Property->ExportTextItem(Text, &C.Value, nullptr, nullptr, C.PortFlags);
        EXPECT_EQ(Narrow(Text), Narrow(C.Expected)) << int32(C.Value);
    }

    struct FImport
    {
        FString Text;
        uint32 PortFlags;
        const TCHAR* Expected; // consumed text; null when the import fails
        uint8 Value;
    };
    const FString Second = Enum->GetEnumName(1);
    // Import accepts an entry name, which stops before a trailing comma, as well as decimal or hex
    // digits. Under PORT_NumericEnums a name is still resolved through the global enumerator
    // lookup, and an unknown name fails without touching the value.
    const FImport Imports[] = {
        {Second + TEXT(","), 0, *Second, 1},
        {FString(TEXT("2")), 0, TEXT("2"), 2},
        {FString(TEXT("0x3")), 0, TEXT("0x3"), 3},
        {Second, PORT_NumericEnums, *Second, 1}, // through the global enumerator lookup
        {FString(TEXT("NotAnEntry")), 0, nullptr, 0x5A},
    };
    for (const FImport& C : Imports)
    {
        uint8 Value = 0x5A;
        const TCHAR* End = Property->ImportText(*C.Text, &Value, C.PortFlags, nullptr);
        if (C.Expected == nullptr)
        {
            EXPECT_EQ(End, nullptr) << Narrow(C.Text);
        }
        else
        {
            ASSERT_NE(End, nullptr) << Narrow(C.Text);
            EXPECT_EQ(End - *C.Text, FString(C.Expected).Len()) << Narrow(C.Text);
        }
        EXPECT_EQ(Value, C.Value) << Narrow(C.Text);
    }
}

TEST(ByteProperty, NamespacedEnumerationExportsAndImportsBareNames)
{
    EnsureObjectSystem();
    // The value 3 exports as the bare name Z, and both Y and EAxis::Y import as 2. The namespaced
    // prefix is therefore optional on input and omitted on output.
    UByteProperty* Property = MakeByteWithEnum(StaticEnum_EAxis());
    uint8 Value = 3;
    FString Text;
    Property->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    EXPECT_EQ(Narrow(Text), "Z");
    for (const TCHAR* Input : {TEXT("Y"), TEXT("EAxis::Y")})
    {
        Value = 0;
        ASSERT_NE(Property->ImportText(Input, &Value, 0, nullptr), nullptr) << Narrow(Input);
        EXPECT_EQ(Value, 2) << Narrow(Input);
    }
    // The stored type is TEnumAsByte<EAxis>. As an argument it becomes the plain enumeration,
    // unless the property is an out parameter, in which case the wrapper is kept.
    EXPECT_EQ(Narrow(Property->GetCPPType()), "TEnumAsByte<EAxis>");
    EXPECT_EQ(Narrow(Property->GetCPPType(nullptr, TYPETEXT_Argument)), "EAxis");
    Property->SetPropertyFlags(CPF_OutParm);
    EXPECT_EQ(Narrow(Property->GetCPPType(nullptr, TYPETEXT_Argument)), "TEnumAsByte<EAxis>");
    EXPECT_EQ(Property->GetByteEnum(), StaticEnum_EAxis());
}

TEST(ByteProperty, StoresEnumerationValuesByName)
{
    UEnum* Enum = MakeEnumOfCount(4);
    UByteProperty* Property = MakeByteWithEnum(Enum);

    TArray<uint8> Bytes;
    FNameTextWriter Writer(Bytes);
    // With the enumeration set, each value is saved as a name rather than a byte. This covers an
    // ordinary entry (1), the maximum (3) and a value past it (77).
    for (uint8 Value : {uint8(1), uint8(3), uint8(77)})
    {
        Property->SerializeItem(Writer, &Value);
    }
    // A name that is not in the enumeration is appended as raw text. FNameTextReader reads it back
    // as a name, which gives the fourth load below an unknown entry.
    FString Missing(TEXT("RemovedEntry"));
    Writer << Missing;

    FNameTextReader Reader(Bytes);
    // A second reader walks the same bytes independently to inspect the names that were saved,
    // while Reader loads them through the property.
    FNameTextReader NameReader(Bytes);
    const FName Expected[] = {Enum->NameAtIndex(1), FName(), FName()};
    for (const FName& Name : Expected)
    {
        FName Stored;
        NameReader << Stored;
        EXPECT_EQ(Stored, Name) << "the maximum entry and values past it are saved as None";
    }

    // Loading maps a name back to its index. None and RemovedEntry both fall back to the last
    // entry, 3, so the three saved values plus the unknown name load as 1, 3, 3, 3.
    const uint8 Loaded[] = {1, 3, 3, 3};
    for (uint8 ExpectedValue : Loaded)
    {
        uint8 Value = 0;
        Property->SerializeItem(Reader, &Value);
        EXPECT_EQ(Value, ExpectedValue) << "None and unknown names load as the last entry";
    }

    // Without an enumeration, and for archives that neither load nor save, one raw byte.
    Property->Enum = nullptr;
    // A plain memory writer is used with the enumeration removed, so the value is written as a
    // single raw byte.
    TArray<uint8> Raw;
    FMemoryWriter RawWriter(Raw);
    uint8 Value = 77;
    Property->SerializeItem(RawWriter, &Value);
    ASSERT_EQ(Raw.Num(), 1);
    EXPECT_EQ(Raw[0], 77);
}

TEST(ByteProperty, NetworkBitsFollowTheEnumerationSize)
{
    struct FCase
    {
        int32 EnumCount; // 0: no enumeration
        int32 Bits;
        uint8 Value;
    };
    // The bit count covers values 0 to Count - 2, leaving out the maximum. For example, count 6
    // gives values 0 to 4, which needs 3 bits, and count 130 gives 0 to 128, which needs 8 bits.
    // Each row sends the highest such value. Counts 1 and 2 send nothing, and no enumeration sends
    // a full byte.
    const FCase Cases[] = {{0, 8, 231}, {1, 0, 0}, {2, 0, 0}, {3, 1, 1}, {4, 2, 2}, {5, 2, 3}, {6, 3, 4}, {129, 7, 127}, {130, 8, 128}};
    for (const FCase& C : Cases)
    {
        UByteProperty* Property = MakeByteWithEnum(C.EnumCount ? MakeEnumOfCount(C.EnumCount) : nullptr);
        EXPECT_EQ(Property->GetNetBitCount(), C.Bits) << C.EnumCount;

        FBitWriter Writer(64, true);
        uint8 Value = C.Value;
        EXPECT_TRUE(Property->NetSerializeValue(Writer, nullptr, &Value));
        EXPECT_EQ(Writer.GetNumBits(), C.Bits) << C.EnumCount;

        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        // The receiver starts at 0xEE, so the zero-bit cases also check that reading stores 0
        // rather than leaving the old value.
        uint8 Received = 0xEE;
        EXPECT_TRUE(Property->NetSerializeValue(Reader, nullptr, &Received));
        EXPECT_EQ(Received, C.Value) << C.EnumCount;
        EXPECT_FALSE(Reader.HasError());
    }
}

// ---------------------------------------------------------------------------------------
// Boolean kind

TEST(BoolProperty, ConfigureStorageFindsTheMaskByte)
{
    struct FCase
    {
        uint8 Size;
        bool bNative;
        uint32 Mask;
        uint8 ByteIndex, SetMask, TestMask;
        bool bPlain;
    };
    // A bitfield mask is reduced to the byte that contains it. For example, 0x00010000 in four
    // bytes is byte 2 with mask 0x01, and 0x80000000 is byte 3 with 0x80. A multi-bit mask such as
    // 0x30 is kept as it is, and a zero mask means bit 0 of byte 0.
    const FCase Cases[] = {
        {4, false, 0x00010000, 2, 0x01, 0x01, false},
        {1, false, 0, 0, 0x01, 0x01, false},
        {2, false, 0x0200, 1, 0x02, 0x02, false},
        {8, false, 0x80000000, 3, 0x80, 0x80, false},
        {1, false, 0x30, 0, 0x30, 0x30, false},
        {1, true, 0, 0, 0x01, 0xFF, true},
        {4, true, 0x100, 0, 0x01, 0xFF, true},
    };
    for (const FCase& C : Cases)
    {
        UBoolProperty* Property = Cast<UBoolProperty>(MakeDeclaredProperty<bool>());
        Property->ConfigureBoolStorage(C.Size, C.bNative, C.Mask);
        const std::string What = std::to_string(C.Size) + (C.bNative ? " native" : " bitfield") + " mask " +
                                 std::to_string(C.Mask);
        EXPECT_EQ(Property->ElementSize, C.Size) << What;
        EXPECT_EQ(Property->FieldSize, C.Size) << What;
        EXPECT_EQ(Property->MaskByteIndex, C.ByteIndex) << What;
        EXPECT_EQ(Property->SetMask, C.SetMask) << What;
        EXPECT_EQ(Property->TestMask, C.TestMask) << What;
        EXPECT_EQ(Property->HasAllPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor), C.bPlain) << What;
        EXPECT_FALSE(!C.bPlain && Property->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor)) << What;
        EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_NoDestructor)) << What;
    }
}

TEST(BoolProperty, BitfieldOperationsTouchOnlyTheirBit)
{
    UBoolProperty* Property = MakeBitfieldBool(4, 0x00010000);
    uint32 Field = 0xF0F0F0F0u;
    // Setting the value ORs SetMask into byte 2 only, so 0xF0F0F0F0 becomes 0xF0F1F0F0.
    Property->SetPropertyValue(&Field, true);
    EXPECT_EQ(Field, 0xF0F1F0F0u);
    EXPECT_TRUE(Property->GetPropertyValue(&Field));

    uint32 Other = 0x0000000Fu;
    EXPECT_FALSE(Property->Identical(&Field, &Other));
    EXPECT_FALSE(Property->Identical(&Field, nullptr));
    // The copy moves only bit 16 into Other, and Identical then looks only at that bit. This is
    // why 0x0001000F matches 0xF0F1F0F0.
    Property->CopyValuesOfKind(&Other, &Field, 1);
    EXPECT_EQ(Other, 0x0001000Fu) << "only the bit is copied";
    EXPECT_TRUE(Property->Identical(&Field, &Other)) << "other bits do not count";

    Property->ClearValueOfKind(&Field);
    EXPECT_EQ(Field, 0xF0F0F0F0u);

    // Copies of several elements go element by element.
    uint32 Source[2] = {0x00010000u, 0u};
    uint32 Dest[2] = {0x1u, 0x00010002u};
    // Elements are ElementSize (four bytes) apart, and each element's bit is copied separately.
    // Dest[0] gains bit 16 while keeping its 0x1, and Dest[1] loses bit 16 while keeping its 0x2.
    Property->CopyValuesOfKind(Dest, Source, 2);
    EXPECT_EQ(Dest[0], 0x00010001u);
    EXPECT_EQ(Dest[1], 0x00000002u);

    // A bitfield is no plain value: containers use the kind's copy and clear.
    EXPECT_FALSE(Property->HasAnyPropertyFlags(CPF_IsPlainOldData));
    Field = 0xFFFFFFFFu;
    Other = 0;
    // CopySingleValue and ClearValue go through the bitfield logic rather than a byte copy. A full
    // source copies only 0x00010000, and clearing 0xFFFFFFFF removes only that bit.
    Property->CopySingleValue(&Other, &Field);
    EXPECT_EQ(Other, 0x00010000u);
    Property->ClearValue(&Field);
    EXPECT_EQ(Field, 0xFFFEFFFFu);
}

TEST(BoolProperty, TextImportAndExport)
{
    struct FCase
    {
        const char16_t* Text;
        bool bSucceeds;
        bool bValue;
        int32 Consumed;
    };
    // Keywords are case-insensitive and can be followed by a delimiter that is not consumed. A
    // quoted keyword is consumed together with its quotes, which is 6 characters for "True". Any
    // other digit, such as 2, fails.
    const FCase Cases[] = {
        {u"yes", true, true, 3},   {u"YES)", true, true, 3},  {u"True", true, true, 4}, {u"1", true, true, 1},
        {u"tRuE,", true, true, 4}, {u"no", true, false, 2},   {u"FALSE", true, false, 5}, {u"0", true, false, 1},
        {u"maybe", false, false, 0}, {u"2", false, false, 0}, {u"\"True\"", true, true, 6}, {u"", false, false, 0},
    };
    UBoolProperty* Property = MakeBitfieldBool(2, 0x0100);
    for (const FCase& C : Cases)
    {
        for (const bool bInitial : {false, true})
        {
            // The conditional operator binds more loosely than &, so the false case is 0xFEFF &
            // 0x00F0 = 0x00F0. That start has the 0x0100 bit clear, while 0xFFFF has it set.
            uint16 Field = bInitial ? 0xFFFF : 0xFEFF & 0x00F0;
            const uint16 Before = Field;
            const TCHAR* End = Property->ImportText(C.Text, &Field, 0, nullptr);
            if (!C.bSucceeds)
            {
                EXPECT_EQ(End, nullptr) << Narrow(C.Text);
                EXPECT_EQ(Field, Before) << Narrow(C.Text);
                continue;
            }
            ASSERT_NE(End, nullptr) << Narrow(C.Text);
            EXPECT_EQ(End - C.Text, C.Consumed) << Narrow(C.Text);
            EXPECT_EQ(Property->GetPropertyValue(&Field), C.bValue) << Narrow(C.Text);
            // Masking with 0xFEFF hides the property's own bit, so this checks that an import
            // leaves every other bit of the field alone.
            EXPECT_EQ(Field & 0xFEFF, Before & 0xFEFF) << Narrow(C.Text) << ": other bits kept";
        }
    }
    EXPECT_EQ(Property->ImportText(nullptr, nullptr, 0, nullptr), nullptr);

    uint16 Field = 0x0100;
    FString Text;
    Property->ExportTextItem(Text, &Field, nullptr, nullptr, 0);
    Field = 0x00FF;
    Property->ExportTextItem(Text, &Field, nullptr, nullptr, 0);
    // 0x0100 has the bit set and 0x00FF has it clear, so the two appended exports give True and
    // then False.
    EXPECT_EQ(Narrow(Text), "TrueFalse");
}

TEST(BoolProperty, BinaryAndNetworkFormsCarryOneByteOrBit)
{
    UBoolProperty* Property = MakeBitfieldBool(1, 0x04);
    // 0xFF has the mask bit 0x04 set, while 0xFB has it clear. Each value is saved as one whole
    // byte, 1 or 0.
    uint8 Values[2] = {0xFF, 0xFB};
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Property->SerializeItem(Writer, &Values[0]);
    Property->SerializeItem(Writer, &Values[1]);
    ASSERT_EQ(Bytes.Num(), 2);
    EXPECT_EQ(Bytes[0], 1);
    EXPECT_EQ(Bytes[1], 0);

    Bytes[0] = 7; // any non-zero byte reads as true
    FMemoryReader Reader(Bytes);
    // Loading touches only the mask bit. Zero gains 0x04, and 0xFF loaded with a zero byte loses
    // it, giving 0xFB.
    uint8 Loaded[2] = {0x00, 0xFF};
    Property->SerializeItem(Reader, &Loaded[0]);
    Property->SerializeItem(Reader, &Loaded[1]);
    EXPECT_EQ(Loaded[0], 0x04);
    EXPECT_EQ(Loaded[1], 0xFB);

    // Over the network each bool is one bit. The clear value is written first and the set one
    // second, and they are read back in that order into receivers that start opposite to the
    // expected result.
    FBitWriter BitWriter(8, true);
    EXPECT_TRUE(Property->NetSerializeValue(BitWriter, nullptr, &Values[1]));
    EXPECT_TRUE(Property->NetSerializeValue(BitWriter, nullptr, &Values[0]));
    EXPECT_EQ(BitWriter.GetNumBits(), 2);
    FBitReader BitReader(BitWriter.GetData(), 2);
    uint8 Received[2] = {0xFF, 0x00};
    Property->NetSerializeValue(BitReader, nullptr, &Received[0]);
    Property->NetSerializeValue(BitReader, nullptr, &Received[1]);
    EXPECT_EQ(Received[0], 0xFB);
    EXPECT_EQ(Received[1], 0x04);
}

TEST(BoolProperty, DescriptionKeepsSizeAndNativeForm)
{
    UBoolProperty* Native = Cast<UBoolProperty>(MakeDeclaredProperty<bool>());
    UBoolProperty* Bitfield = MakeBitfieldBool(4, 0x00010000);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Native->Serialize(Writer);
    Bitfield->Serialize(Writer);

    // Both loaded objects start from NewObject's default form. Serialize must restore the element
    // size and the native flag, but a bitfield's mask is not carried over.
    UBoolProperty* LoadedNative = NewObject<UBoolProperty>(GetTransientPackageObject());
    UBoolProperty* LoadedBitfield = NewObject<UBoolProperty>(GetTransientPackageObject());
    EXPECT_FALSE(LoadedNative->IsNativeBool()) << "made from an initializer: a one-byte bitfield";
    FMemoryReader Reader(Bytes);
    LoadedNative->Serialize(Reader);
    LoadedBitfield->Serialize(Reader);
    EXPECT_FALSE(Reader.HasError());

    EXPECT_TRUE(LoadedNative->IsNativeBool());
    EXPECT_EQ(LoadedNative->ElementSize, 1);
    EXPECT_EQ(LoadedBitfield->ElementSize, 4);
    EXPECT_EQ(LoadedBitfield->MaskByteIndex, 0) << "a loaded bitfield uses bit 0 of byte 0";
    EXPECT_EQ(LoadedBitfield->SetMask, 1);
    EXPECT_EQ(LoadedBitfield->TestMask, 1);
}

TEST(BoolProperty, TypeTextAndAlignmentBySize)
{
    struct FCase
    {
        uint8 Size;
        const char* Type;
        const char* Macro;
        int32 Alignment;
    };
    const FCase Cases[] = {
        {1, "uint8", "UBOOL8", 1}, {2, "uint16", "UBOOL16", 2}, {4, "uint32", "UBOOL32", 4}, {8, "uint64", "UBOOL64", 8}};
    for (const FCase& C : Cases)
    {
        // The bitfield's C++ type is the unsigned integer of its storage size, but as an argument
        // or in an implementation it is plain bool.
        UBoolProperty* Property = MakeBitfieldBool(C.Size, 1);
        FString Extended;
        EXPECT_EQ(Narrow(Property->GetCPPType()), C.Type);
        EXPECT_EQ(Narrow(Property->GetCPPType(nullptr, TYPETEXT_Argument | TYPETEXT_Implementation)), "bool");
        EXPECT_EQ(Narrow(Property->GetTypeMacroWord(Extended)), C.Macro);
        EXPECT_EQ(Property->GetValueAlignment(), C.Alignment);

        FArchive Dummy;
        // ElementSize is zeroed so the expectation shows that LinkValueLayout works it out again
        // from the configured storage size. It also checks that a bitfield still gets no
        // plain-data flags.
        Property->ElementSize = 0;
        Property->LinkValueLayout(Dummy);
        EXPECT_EQ(Property->ElementSize, C.Size);
        EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_NoDestructor));
        EXPECT_FALSE(Property->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor));
    }
}

TEST(BoolPropertyDeathTest, UnsupportedSizeIsFatal)
{
    // The threadsafe style re-runs the test binary to execute only this death test, rather than
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A storage size of 3 is not one of 1, 2, 4 or 8, so asking for the alignment is expected to
    // end the process with code 3 and to name the property in its message.
    EXPECT_EXIT(
        {
            UBoolProperty* Property = MakeBitfieldBool(3, 1);
            Property->GetValueAlignment();
        },
        testing::ExitedWithCode(3), "Unsupported UBoolProperty NumericTestProperty[0-9]+ size 3\\.");
}
