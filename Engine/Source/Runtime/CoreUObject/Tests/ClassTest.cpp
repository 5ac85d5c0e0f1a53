/*
 * Tests class and struct internals on objects built outside the object system: each one is
 * placement-constructed in zeroed memory in its static-construction form, named by the test, and
 * destroyed by hand. The tests cover the encoding of the garbage-collection reference token
 * stream, bytecode serialization round trips with and without byte swapping, struct linking and
 * sizing, class flags, IsChildOf, function maps and interfaces, native function tables, native
 * prefixes, and Bind inheriting callbacks from its super. Fatal paths run in gtest death tests,
 * which expect exit code 3 and a message.
 */
#include "UObject/Class.h"

#include "HAL/Memory.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A class object made in its static-construction form, outside the object system (no index,
// no class), with a name the test chooses.
class FLooseClass : public UClass
{
public:
    using UClass::UClass;
    // The static-construction form is given an empty FName, so tests set the name afterwards
    // through this.
    void SetLooseName(const TCHAR* InName) { Name = FName(InName); }
};

template <class T, class... ArgTypes>
T* MakeLoose(ArgTypes&&... Args)
{
    // Zeroing the memory first means any member the constructor leaves unset reads as zero. The
    // cast selects the placement operator new that takes an EInternal pointer. Pair every object
    // made here with DestroyLoose, never with delete.
    void* Memory = FMemory::Malloc(sizeof(T), alignof(T));
    FMemory::Memzero(Memory, sizeof(T));
    return new ((EInternal*)Memory) T(std::forward<ArgTypes>(Args)...);
}

template <class T>
void DestroyLoose(T* Object)
{
    // Runs the destructor explicitly, then frees the block that MakeLoose allocated.
    Object->~T();
    FMemory::Free(Object);
}

void NoConstructor(const FObjectInitializer&) {}

FLooseClass* MakeLooseClass(const TCHAR* InName, UClass* Super, uint32 Flags = 0, uint64 CastFlags = 0,
                            ClassConstructorType Constructor = &NoConstructor)
{
    // Uses an instance size of 64 and the config name "Engine". The constructor defaults to
    // NoConstructor; tests pass nullptr to exercise Bind. The super is set only after
    // construction.
    FLooseClass* Class = MakeLoose<FLooseClass>(EC_StaticConstructor, FName(), 64u, Flags, CastFlags, TEXT("Engine"),
                                                RF_NoFlags, Constructor, nullptr);
    Class->SetLooseName(InName);
    Class->SetSuperStruct(Super);
    return Class;
}

// Do-nothing functions whose distinct addresses serve as recognisable values in native and
// reference tables.
void HandlerA(UObject*, FFrame&, void*) {}
void HandlerB(UObject*, FFrame&, void*) {}
void AddRefsA(UObject*, FReferenceCollector&) {}
void AddRefsB(UObject*, FReferenceCollector&) {}
} // namespace

// ---------------------------------------------------------------------------------------
// Reference token stream

TEST(ReferenceTokens, EncodingTable)
{
    struct FCase
    {
        const char* What;
        void (*Emit)(FGCTokenStream&);
        std::vector<uint32> Expected;
    };
    // Each case lists the exact words the stream must hold. In the object cases the offset appears
    // shifted left by 12 bits, for example 0x18 becomes 0x18100. BeginStructArrayTokens returns a
    // handle that EndStructArrayTokens uses to fill in the skip word once the body is known, so
    // nested arrays are closed innermost first.
    const FCase Cases[] = {
        {"single object", [](FGCTokenStream& S) { S.AppendObjectToken(0x18, FName()); }, {0x18100}},
        {"persistent object", [](FGCTokenStream& S) { S.AppendObjectToken(0x20, FName(), GCRT_PersistentObject); }, {0x20200}},
        {"object array", [](FGCTokenStream& S) { S.AppendObjectArrayToken(0x30, FName()); }, {0x30300}},
        {"fixed array of 3",
         [](FGCTokenStream& S) {
             S.BeginFixedArrayTokens(8, FName(), 8, 3);
             S.AppendObjectToken(8, FName());
             S.EndFixedArrayTokens(3);
         },
         {0x8500, 8, 3, 0x8101}},
        {"fixed array of 1 emits only the element",
         [](FGCTokenStream& S) {
             S.BeginFixedArrayTokens(8, FName(), 8, 1);
             S.AppendObjectToken(8, FName());
             S.EndFixedArrayTokens(1);
         },
         {0x8100}},
        {"struct array with one object per element",
         [](FGCTokenStream& S) {
             const int32 Skip = S.BeginStructArrayTokens(0x10, FName(), 24);
             S.AppendObjectToken(0, FName());
             S.EndStructArrayTokens(Skip);
         },
         // skip word: distance 2 from itself, inner return count 0
         {0x10400, 24, 0x200, 0x101}},
        {"struct array nested in a struct array",
         [](FGCTokenStream& S) {
             const int32 Outer = S.BeginStructArrayTokens(0x10, FName(), 32);
             const int32 Inner = S.BeginStructArrayTokens(0x8, FName(), 16);
             S.AppendObjectToken(0, FName());
             S.EndStructArrayTokens(Inner);
             S.EndStructArrayTokens(Outer);
         },
         {0x10400, 32, 0x501, 0x8400, 16, 0x200, 0x102}},
    };
    for (const FCase& Case : Cases)
    {
        FGCTokenStream Stream;
        Case.Emit(Stream);
        // Copied into a vector so that gtest prints the whole sequence on a mismatch.
        std::vector<uint32> Words(Stream.GetTokens().GetData(), Stream.GetTokens().GetData() + Stream.Num());
        EXPECT_EQ(Words, Case.Expected) << Case.What;
    }
}

TEST(ReferenceTokens, ClassFunctionIsReplacedNotAddedTwice)
{
    FGCTokenStream Stream;
    const int32 Skip = Stream.BeginStructArrayTokens(0x10, FName(), 24);
    Stream.AppendObjectToken(0, FName());
    Stream.EndStructArrayTokens(Skip);
    Stream.BeginFixedArrayTokens(0x40, FName(), 8, 2);
    Stream.AppendObjectToken(0x40, FName());
    Stream.EndFixedArrayTokens(2);

    Stream.ReplaceOrAddAddReferencedObjectsCall(&AddRefsA);
    const int32 NumAfterFirst = Stream.Num();
    // The call marker sits three words from the end, and the function pointer is read starting at
    // the next word.
    EXPECT_EQ(Stream[NumAfterFirst - 3], 0x700u);
    EXPECT_EQ(Stream.ReadPointer(NumAfterFirst - 2), reinterpret_cast<void*>(&AddRefsA));

    Stream.ReplaceOrAddAddReferencedObjectsCall(&AddRefsB);
    // A second call overwrites the pointer in place, so the length is unchanged.
    EXPECT_EQ(Stream.Num(), NumAfterFirst);
    EXPECT_EQ(Stream.ReadPointer(NumAfterFirst - 2), reinterpret_cast<void*>(&AddRefsB));
}

TEST(ReferenceTokens, PrependDropsOnlyTheSuperEndOfStream)
{
    FGCTokenStream Super;
    Super.AppendObjectToken(0x8, FName());
    Super.EmitEndOfStream();
    FGCTokenStream Derived;
    Derived.AppendObjectToken(0x20, FName());
    // Super's trailing end-of-stream word is dropped, then its object token is placed before
    // Derived's own token.
    Derived.PrependStream(Super);
    ASSERT_EQ(Derived.Num(), 2);
    EXPECT_EQ(Derived[0], 0x8100u);
    EXPECT_EQ(Derived[1], 0x20100u);

    FGCTokenStream Open; // no end-of-stream word: nothing is removed
    Open.AppendObjectToken(0x8, FName());
    FGCTokenStream Next;
    Next.PrependStream(Open);
    EXPECT_EQ(Next.Num(), 1);
}

TEST(ReferenceTokensDeathTest, OffsetBeyondTwentyBitsIsFatal)
{
    FGCTokenStream Stream;
    // An offset of 1 << 20 needs 21 bits, so appending it exits with code 3.
    EXPECT_EXIT(Stream.AppendObjectToken(1u << 20, FName(TEXT("Far"))), testing::ExitedWithCode(3),
                "does not fit in 20 bits");
}

// ---------------------------------------------------------------------------------------
// Bytecode serialization

namespace
{
struct FLooseStruct
{
    // Owns a loose UStruct and destroys it when the scope ends, including inside death-test
    // children.
    UStruct* Struct = MakeLoose<UStruct>(EC_StaticConstructor, 0, 1, RF_NoFlags);
    ~FLooseStruct() { DestroyLoose(Struct); }
};

// Writes the bytecode of From, then reads it back into a fresh structure.
TArray<uint8> RoundTrip(const TArray<uint8>& Script, bool bByteSwap, TArray<uint8>* OutStored = nullptr)
{
    FLooseStruct From;
    From.Struct->Script = Script;
    TArray<uint8> Stored;
    {
        FMemoryWriter Writer(Stored);
        Writer.SetByteSwapping(bByteSwap);
        int32 iCode = 0;
        // Each call serializes one expression and advances iCode past it. The loop must land
        // exactly on the script's end, which the check below confirms, or an expression overran.
        while (iCode < Script.Num())
        {
            From.Struct->SerializeBytecodeExpr(iCode, Writer);
        }
        EXPECT_EQ(iCode, Script.Num());
    }
    if (OutStored)
    {
        *OutStored = Stored;
    }
    FLooseStruct To;
    // Sized in advance because loading writes each expression into Script at iCode.
    To.Struct->Script.SetNum(Script.Num());
    FMemoryReader Reader(Stored);
    Reader.SetByteSwapping(bByteSwap);
    int32 iCode = 0;
    while (iCode < Script.Num())
    {
        To.Struct->SerializeBytecodeExpr(iCode, Reader);
    }
    return To.Struct->Script;
}

void AppendInt32(TArray<uint8>& Script, int32 Value)
{
    const int32 At = Script.AddUninitialized(4);
    // Copies the value in host byte order.
    std::memcpy(Script.GetData() + At, &Value, 4);
}
} // namespace

TEST(Bytecode, RoundTripKeepsOperandsAndRewritesTheRenamedToken)
{
    const FName Name(TEXT("SomeEvent"));
    TArray<uint8> Script;
    Script.Add(0x50);                 // read back as 0x5E
    Script.Add(0x1F);                 // empty 8-bit string: token and its 0
    Script.Add(0x00);
    Script.Add(0x06);                 // int32 operand
    AppendInt32(Script, 0x12345678);
    Script.Add(0x34);                 // 16-bit string "A"
    Script.Add('A');
    Script.Add(0);
    Script.Add(0);
    Script.Add(0);
    Script.Add(0x1B);                 // name slot, then expressions up to 0x16
    AppendInt32(Script, Name.GetComparisonIndex());
    AppendInt32(Script, 0);           // display word: rewritten on load
    AppendInt32(Script, Name.GetNumber());
    Script.Add(0x24);                 // byte operand
    Script.Add(7);
    Script.Add(0x16);

    // Both byte orders are tried. Writer and reader swap alike, so loaded operands must match the
    // originals either way.
    for (bool bSwap : {false, true})
    {
        TArray<uint8> Stored;
        const TArray<uint8> Loaded = RoundTrip(Script, bSwap, &Stored);
        ASSERT_EQ(Loaded.Num(), Script.Num());
        EXPECT_EQ(Loaded[0], 0x5E);
        EXPECT_EQ(Stored[1], 0x1F);
        // Stored is the writer's output, showing that the empty string is encoded as its token
        // followed by a single zero byte.
        EXPECT_EQ(Stored[2], 0x00); // the empty string takes exactly two bytes
        EXPECT_EQ(Stored[3], 0x06);
        int32 IntValue = 0;
        // The int32 operand sits at bytes 4 to 7, right after its token at byte 3.
        std::memcpy(&IntValue, Loaded.GetData() + 4, 4);
        EXPECT_EQ(IntValue, 0x12345678) << "swap " << bSwap;
        EXPECT_EQ(Loaded[9], 'A');
        int32 Words[3];
        // The three name words occupy bytes 14 to 25. The second word, zero in the source, must
        // load as the comparison index.
        std::memcpy(Words, Loaded.GetData() + 14, 12);
        EXPECT_EQ(Words[0], Name.GetComparisonIndex());
        EXPECT_EQ(Words[1], Name.GetComparisonIndex());
        EXPECT_EQ(Words[2], Name.GetNumber());
        // The byte operand is at 27 and the end token at 28, so the whole 29-byte script lines up.
        EXPECT_EQ(Loaded[27], 7);
        EXPECT_EQ(Loaded[28], 0x16);
    }
}

TEST(BytecodeDeathTest, OperandPastTheEndIsFatal)
{
    // The int32 operand needs four bytes but the script ends after one, so serialization stops
    // with a mismatch message and exit code 3.
    EXPECT_EXIT(
        {
            FLooseStruct S;
            S.Struct->Script.Add(0x06); // int32 operand missing
            S.Struct->Script.Add(0x00);
            TArray<uint8> Stored;
            FMemoryWriter Writer(Stored);
            int32 iCode = 0;
            S.Struct->SerializeBytecodeExpr(iCode, Writer);
        },
        testing::ExitedWithCode(3), "Script serialization mismatch: Got 5, expected 2");
}

TEST(Struct, LinkWithoutPropertiesTakesTheLayoutOfItsSuper)
{
    FLooseStruct Super;
    Super.Struct->InstanceSize = 24;
    Super.Struct->InstanceAlignment = 8;
    FLooseStruct Derived;
    Derived.Struct->SetSuperStruct(Super.Struct);
    Derived.Struct->InstanceSize = 99;
    // With no properties, linking copies the super's size and alignment, 24 and 8, replacing the
    // 99, and leaves both chains empty.
    Derived.Struct->StaticLink(true);
    EXPECT_EQ(Derived.Struct->InstanceSize, 24);
    EXPECT_EQ(Derived.Struct->InstanceAlignment, 8);
    EXPECT_EQ(Derived.Struct->PropertyChain, nullptr);
    EXPECT_EQ(Derived.Struct->ReferenceChain, nullptr);

    FLooseStruct Root;
    Root.Struct->InstanceSize = 12;
    Root.Struct->StaticLink(true);
    // Without a super, the size drops to 0 and the alignment to 1, whatever size was set before.
    EXPECT_EQ(Root.Struct->InstanceSize, 0);
    EXPECT_EQ(Root.Struct->InstanceAlignment, 1);

    // The stride rounds the size up to the alignment.
    Root.Struct->InstanceSize = 20;
    Root.Struct->InstanceAlignment = 8;
    // A size of 20 rounded up to an alignment of 8 gives a stride of 24.
    EXPECT_EQ(Root.Struct->GetStructureSize(), 24);
}

// ---------------------------------------------------------------------------------------
// Classes

TEST(Class, StaticConstructionFormAddsNativeFlags)
{
    FLooseClass* Class = MakeLooseClass(TEXT("Thing"), nullptr, CLASS_Intrinsic, CASTCLASS_UClass);
    // The static-construction form adds CLASS_Native to the given CLASS_Intrinsic and keeps the
    // cast bits as passed.
    EXPECT_EQ(Class->ClassFlags, uint32(CLASS_Intrinsic | CLASS_Native));
    EXPECT_EQ(Class->CastBits, uint64(CASTCLASS_UClass));
    EXPECT_TRUE(Class->HasAnyFlags(RF_Native));
    EXPECT_TRUE(Class->HasAnyFlags(RF_RootSet));
    EXPECT_EQ(Class->InstanceSize, 64);
    EXPECT_EQ(Class->InstanceAlignment, 1);
    EXPECT_STREQ((const char*)Class->ClassConfigName, (const char*)TEXT("Engine"));
    // The default object's name is "Default__" followed by the class name.
    EXPECT_EQ(Class->GetDefaultObjectName(), FName(TEXT("Default__Thing")));
    DestroyLoose(Class);
}

TEST(Class, ChildOfFunctionsNativesAndInterfaces)
{
    FLooseClass* Base = MakeLooseClass(TEXT("Base"), nullptr);
    FLooseClass* Middle = MakeLooseClass(TEXT("Middle"), Base);
    FLooseClass* Leaf = MakeLooseClass(TEXT("Leaf"), Middle);
    FLooseClass* InterfaceBase = MakeLooseClass(TEXT("Interface"), nullptr, CLASS_Interface);
    FLooseClass* Talker = MakeLooseClass(TEXT("Talker"), InterfaceBase, CLASS_Interface);
    FLooseClass* Plain = MakeLooseClass(TEXT("Plain"), nullptr);

    EXPECT_TRUE(Leaf->IsChildOf(Leaf));
    EXPECT_TRUE(Leaf->IsChildOf(Base));
    EXPECT_FALSE(Base->IsChildOf(Leaf));
    // A class counts as a child of itself, but never of null.
    EXPECT_FALSE(Leaf->IsChildOf(nullptr));

    // Functions stand in as opaque pointers: the map only stores them.
    UFunction* Speak = reinterpret_cast<UFunction*>(Plain);
    UFunction* Own = reinterpret_cast<UFunction*>(InterfaceBase);
    Talker->AddFunctionToFunctionMap(Speak, FName(TEXT("Speak")));
    // Middle lists Talker as an interface, so Talker's function map becomes reachable from
    // Middle's subclasses.
    Middle->Interfaces.Emplace(Talker, 16, false);
    Leaf->AddFunctionToFunctionMap(Own, FName(TEXT("Own")));

    EXPECT_EQ(Leaf->FindFunctionByName(FName(TEXT("Speak"))), Speak); // through a super's interface
    // With false, only the class's own map is searched, so Speak is missed while Own is found.
    EXPECT_EQ(Leaf->FindFunctionByName(FName(TEXT("Speak")), false), nullptr);
    EXPECT_EQ(Leaf->FindFunctionByName(FName(TEXT("Own")), false), Own);
    // Lookups go only upward, so a base never sees a subclass's functions.
    EXPECT_EQ(Base->FindFunctionByName(FName(TEXT("Own"))), nullptr);

    EXPECT_TRUE(Leaf->ImplementsInterface(Talker));
    EXPECT_FALSE(Base->ImplementsInterface(Talker));
    // Only interfaces listed in the Interfaces arrays count; Talker's own super is not reached.
    EXPECT_FALSE(Leaf->ImplementsInterface(InterfaceBase)); // the base interface class
    EXPECT_FALSE(Leaf->ImplementsInterface(Plain));         // not an interface
    EXPECT_FALSE(Leaf->ImplementsInterface(nullptr));

    // A second native of the same name goes after the first; lookups find the first.
    Leaf->AddNativeFunction("Jump", &HandlerA);
    Leaf->AddNativeFunction("Duck", &HandlerB);
    Leaf->AddNativeFunction("Jump", &HandlerB);
    ASSERT_EQ(Leaf->NativesByName.Num(), 3);
    EXPECT_EQ(Leaf->NativesByName[2].Name, FName(TEXT("Jump")));
    EXPECT_EQ(Leaf->NativesByName[2].Pointer, &HandlerB);
    // FindNativeByName returns the first entry with a matching name, so the later Jump entry is
    // never found.
    EXPECT_EQ(Leaf->FindNativeByName(FName(TEXT("Jump"))), &HandlerA);
    EXPECT_EQ(Leaf->FindNativeByName(FName(TEXT("Fly"))), nullptr);

    // Destroyed subclasses first, before the classes they point to as supers.
    for (FLooseClass* Class : {Leaf, Middle, Base, Talker, InterfaceBase, Plain})
    {
        DestroyLoose(Class);
    }
}

TEST(Class, NativePrefix)
{
    FLooseClass* Actor = MakeLooseClass(TEXT("Actor"), nullptr);
    FLooseClass* Pawn = MakeLooseClass(TEXT("Pawn"), Actor);
    FLooseClass* Thing = MakeLooseClass(TEXT("Thing"), nullptr);
    FLooseClass* OldPawn = MakeLooseClass(TEXT("OldPawn"), Actor, CLASS_Deprecated);
    FLooseClass* OldThing = MakeLooseClass(TEXT("OldThing"), nullptr, CLASS_Deprecated);
    // A subclass of the class named Actor gets "A", an unrelated class gets "U", and a deprecated
    // class adds "DEPRECATED_" after its prefix.
    EXPECT_EQ(FString(Pawn->GetNativePrefix()), FString(TEXT("A")));
    EXPECT_EQ(FString(Thing->GetNativePrefix()), FString(TEXT("U")));
    EXPECT_EQ(FString(OldPawn->GetNativePrefix()), FString(TEXT("ADEPRECATED_")));
    EXPECT_EQ(FString(OldThing->GetNativePrefix()), FString(TEXT("UDEPRECATED_")));
    for (FLooseClass* Class : {OldThing, OldPawn, Thing, Pawn, Actor})
    {
        DestroyLoose(Class);
    }
}

TEST(Class, BindTakesMissingCallbacksAndCastBitsFromSuper)
{
    FLooseClass* Base = MakeLooseClass(TEXT("Base"), nullptr, 0, CASTCLASS_UStruct);
    Base->InstanceReferenceReporter = &AddRefsA;
    FLooseClass* Derived = MakeLooseClass(TEXT("Derived"), Base, 0, CASTCLASS_UClass, nullptr);
    // Clearing RF_Native sends Bind down the non-native path, where the missing constructor and
    // reporter are taken from Base.
    Derived->ClearFlags(RF_Native);
    Derived->Bind();
    EXPECT_EQ(Derived->ClassConstructor, &NoConstructor);
    EXPECT_EQ(Derived->InstanceReferenceReporter, &AddRefsA);
    // Cast bits are combined with the super's: CASTCLASS_UClass from Derived plus
    // CASTCLASS_UStruct from Base.
    EXPECT_EQ(Derived->CastBits, uint64(CASTCLASS_UStruct | CASTCLASS_UClass));
    DestroyLoose(Derived);
    DestroyLoose(Base);
}

TEST(ClassDeathTest, BindWithoutConstructorIsFatal)
{
    // A native class without a constructor cannot bind. A non-native class with no constructor and
    // no super to inherit one from fails with a different message. Both run in child processes, so
    // the classes are never destroyed.
    EXPECT_EXIT(
        {
            FLooseClass* Native = MakeLooseClass(TEXT("Native"), nullptr, 0, 0, nullptr);
            Native->Bind();
        },
        testing::ExitedWithCode(3), "Can't bind to native class");
    EXPECT_EXIT(
        {
            FLooseClass* Loaded = MakeLooseClass(TEXT("Loaded"), nullptr, 0, 0, nullptr);
            Loaded->ClearFlags(RF_Native);
            Loaded->Bind();
        },
        testing::ExitedWithCode(3), "Can't find ClassConstructor for class");
}
