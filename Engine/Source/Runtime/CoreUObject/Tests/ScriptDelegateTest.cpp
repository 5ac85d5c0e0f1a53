// Script delegates: binding equality, the invocation list's add / remove / compact
// bookkeeping, and calls through bound objects.
#include "UObject/ScriptDelegates.h"

#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyDelegate.h"
#include "UObject/Stack.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

// Reflected object that the bindings in these tests point at. OnValue records how often and in
// what order it ran and what it received. It can also edit a multicast list while that list is
// broadcasting, so the tests can observe both the calls and the list's state.
class UDelegateTestListener : public UObject
{
    VT_DECLARE_CLASS(UDelegateTestListener, UObject, 0, 0, "/Script/DelegateTests", "Game")
public:
    explicit UDelegateTestListener(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Value from the most recent OnValue call; stays 0 until the first call.
    int32 Received = 0;
    // Number of OnValue calls; SingleDelegateCallsOnlyAReachableFunction resets it before each
    // case, so each case sees 0 or 1.
    int32 Calls = 0;
    // Storage reached from bytecode: an int and an invocation list.
    int32 Stash = 0;
    // Invocation list read by the call opcode tests: a multicast delegate property created in
    // those tests points at this member by its offset, and the bytecode reaches it through the
    // context object.
    FMulticastScriptDelegate Listeners;
    // Set by the test: a binding that OnValue removes from / adds to ListToEdit.
    FMulticastScriptDelegate* ListToEdit = nullptr;
    // A binding left default has a None function name, which OnValue takes as nothing to remove or
    // add; only the name is checked.
    FScriptDelegate BindingToRemove;
    FScriptDelegate BindingToAdd;
    // Global call order across listeners.
    static int32 CallCounter;
    // Value of CallCounter right after this object's latest call; since SetUp resets the counter,
    // the first call in a test gets 1, the second 2, and so on.
    int32 CallOrder = 0;
    // Total as this call left it, kept because the shared parameter block is not visible
    // afterwards: in the call opcode test A sees 100 + 7 = 107 and B then 107 + 7 = 114.
    int32 LastTotal = 0;

    // Total is a reference, so in a broadcast each binding adds to the same block: starting from
    // Total 1 with Value 5, A leaves 6 and B leaves 11. The counters are updated before any list
    // edit, so a binding that removes another still counts as called.
    void OnValue(int32 Value, int32& Total)
    {
        ++Calls;
        CallOrder = ++CallCounter;
        Received = Value;
        Total += Value;
        LastTotal = Total;
        // Edits run inside the call so a test can change the list mid-broadcast; removal comes
        // before addition, and AddUnique keeps an already present binding from being added twice.
        if (ListToEdit != nullptr)
        {
            if (!BindingToRemove.GetFunctionName().IsNone())
            {
                ListToEdit->Remove(BindingToRemove);
            }
            if (!BindingToAdd.GetFunctionName().IsNone())
            {
                ListToEdit->AddUnique(BindingToAdd);
            }
        }
    }
};
// Shared by all listeners and reset in SetUp.
int32 UDelegateTestListener::CallCounter = 0;

// Registers Stash as a reflected property and OnValue as a reflected function with parameters
// Value and Total; FindClassMember and FindFunctionByName look them up by these names, and a
// binding naming an unregistered function such as Missing is never called.
VT_IMPLEMENT_CLASS(UDelegateTestListener, UObject,
    VT_PROPERTY(Stash, 0)
    VT_FUNCTION(OnValue, 0, "Value", "Total"))

namespace
{
// The parameter block of OnValue.
struct FOnValueParams
{
    // Fields follow OnValue's parameter order, Value then Total, because the tests pass this
    // struct's address as the parameter block to Broadcast and ProcessDelegate.
    int32 Value = 0;
    int32 Total = 0;
};

class FScriptDelegateTest : public testing::Test
{
protected:
    // Starts the object system only once per process but processes registrations in every test,
    // then resets the call counter so CallOrder values restart at 1.
    void SetUp() override
    {
        if (!UObjectInitialized())
        {
            RegisterQueuedClasses();
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        Package = CreatePackage(nullptr, TEXT("/Temp/ScriptDelegateTest"));
        ASSERT_NE(Package, nullptr);
        UDelegateTestListener::CallCounter = 0;
    }

    void TearDown() override
    {
        // Destroys what Make created, newest first; Destroy takes each object out of Made, which
        // ends the loop, and objects a test already destroyed are no longer listed, so none is
        // destroyed twice.
        while (Made.Num() > 0)
        {
            Destroy(Made.Last());
        }
    }

    // Listeners a test gets from here are recorded so TearDown can destroy them.
    UDelegateTestListener* Make()
    {
        UDelegateTestListener* Object =
            NewObject<UDelegateTestListener>(Package, UDelegateTestListener::StaticClass());
        Made.Add(Object);
        return Object;
    }

    // Runs both destruction steps and frees the object; weak references to it resolve to
    // nothing afterwards.
    void Destroy(UObject* Object)
    {
        // Taken out of Made first so TearDown skips an object destroyed during the test.
        Made.Remove(Object);
        Object->ConditionalBeginDestroy();
        Object->ConditionalFinishDestroy();
        DestroyObject(Object);
    }

    static FName Name(const TCHAR* Text) { return FName(Text); }

    UPackage* Package = nullptr;
    TArray<UObject*> Made;
};
} // namespace

// IsBound needs both a name and a usable object, while GetFunctionName and GetUObject(true) report
// what was stored.
TEST_F(FScriptDelegateTest, BindUnbindAndIsBound)
{
    UDelegateTestListener* Listener = Make();
    FScriptDelegate Delegate;
    EXPECT_FALSE(Delegate.IsBound());

    Delegate.BindUFunction(Listener, Name(TEXT("OnValue")));
    EXPECT_TRUE(Delegate.IsBound());
    EXPECT_EQ(Delegate.GetUObject(), Listener);
    EXPECT_EQ(Delegate.GetFunctionName(), Name(TEXT("OnValue")));

    // A pending-kill object does not count as bound but still exists for compaction.
    Listener->MarkPendingKill();
    EXPECT_FALSE(Delegate.IsBound());
    // GetUObject(true) still returns the pending-kill object, and IsCompactable stays false
    // because the object has not been freed.
    EXPECT_EQ(Delegate.GetUObject(true), Listener);
    EXPECT_FALSE(Delegate.IsCompactable());
    // Cleared so the later steps and TearDown deal with a normal object.
    Listener->ClearFlags(RF_PendingKill);

    // Binding to no object keeps the name as given.
    Delegate.BindUFunction(nullptr, Name(TEXT("OnValue")));
    EXPECT_EQ(Delegate.GetUObject(true), nullptr);
    EXPECT_EQ(Delegate.GetFunctionName(), Name(TEXT("OnValue")));
    EXPECT_FALSE(Delegate.IsBound());

    Delegate.BindUFunction(Listener, Name(TEXT("OnValue")));
    Delegate.Unbind();
    EXPECT_FALSE(Delegate.IsBound());
    EXPECT_TRUE(Delegate.GetFunctionName().IsNone());
    // After Unbind the delegate equals a default-constructed one.
    EXPECT_EQ(Delegate, FScriptDelegate());
}

// Equality treats bindings whose object is unusable (destroyed, pending kill or null) as one
// object, so such bindings match when their names match, while a live object matches only itself.
TEST_F(FScriptDelegateTest, BindingEquality)
{
    UDelegateTestListener* A = Make();
    UDelegateTestListener* B = Make();
    UDelegateTestListener* GoneA = Make();
    UDelegateTestListener* GoneB = Make();
    UDelegateTestListener* Dying = Make();
    const FName F = Name(TEXT("OnValue"));
    const FName G = Name(TEXT("Other"));

    const FScriptDelegate ToA(A, F), ToB(B, F), ToAOther(A, G);
    const FScriptDelegate ToGoneA(GoneA, F), ToGoneB(GoneB, F), ToDying(Dying, F), ToNothing(nullptr, F);
    Destroy(GoneA);
    Destroy(GoneB);
    Dying->MarkPendingKill();

    struct FCase
    {
        const char* What;
        const FScriptDelegate& Left;
        const FScriptDelegate& Right;
        bool bEqual;
    };
    const FScriptDelegate CopyOfA = ToA;
    const FCase Cases[] = {
        {"same object and name", ToA, CopyOfA, true},
        {"different live objects", ToA, ToB, false},
        {"same object, different names", ToA, ToAOther, false},
        {"two destroyed objects, same name", ToGoneA, ToGoneB, true},
        {"destroyed object and no object", ToGoneA, ToNothing, true},
        {"pending-kill object and destroyed object", ToDying, ToGoneA, true},
        {"live object and destroyed object", ToA, ToGoneA, false},
        {"unbound and unbound", FScriptDelegate(), FScriptDelegate(), true},
    };
    for (const FCase& Case : Cases)
    {
        // Both orders are checked, so the comparison must be symmetric in each case.
        EXPECT_EQ(Case.Left == Case.Right, Case.bEqual) << Case.What;
        EXPECT_EQ(Case.Right == Case.Left, Case.bEqual) << Case.What;
    }
    // Restored so TearDown destroys Dying as a normal object.
    Dying->ClearFlags(RF_PendingKill);
}

// AddUnique also compacts the list, and compaction fills each hole with the last entry.
TEST_F(FScriptDelegateTest, AddUniqueKeepsOneCopyAndCompacts)
{
    UDelegateTestListener* A = Make();
    UDelegateTestListener* B = Make();
    UDelegateTestListener* Gone = Make();
    const FName F = Name(TEXT("OnValue"));

    FMulticastScriptDelegate List;
    List.Add(FScriptDelegate(A, F));
    List.Add(FScriptDelegate());           // unbound
    List.Add(FScriptDelegate(Gone, F));
    List.Add(FScriptDelegate(B, F));
    Destroy(Gone);

    // The binding is present: nothing is appended, but the dead and unbound entries go.
    List.AddUnique(FScriptDelegate(A, F));
    // Trace: [A, unbound, Gone, B]; the unbound entry at 1 takes B, giving [A, B, Gone]; Gone at
    // the end is then dropped, leaving [A, B].
    ASSERT_EQ(List.Num(), 2);
    EXPECT_EQ(List.Find(FScriptDelegate(A, F)), 0);
    EXPECT_EQ(List.Find(FScriptDelegate(B, F)), 1);

    // A new binding is appended at the end.
    List.AddUnique(FScriptDelegate(A, Name(TEXT("Other"))));
    ASSERT_EQ(List.Num(), 3);
    EXPECT_EQ(List.Find(FScriptDelegate(A, Name(TEXT("Other")))), 2);
    EXPECT_EQ(List.Find(FScriptDelegate(B, Name(TEXT("Other")))), INDEX_NONE);
}

// Remove swaps the last binding into the removed slot instead of shifting, so the order after a
// removal is not the insertion order.
TEST_F(FScriptDelegateTest, RemoveMovesTheLastBindingIntoTheHole)
{
    UDelegateTestListener* A = Make();
    UDelegateTestListener* B = Make();
    UDelegateTestListener* C = Make();
    const FName F = Name(TEXT("OnValue"));

    FMulticastScriptDelegate List;
    List.AddUnique(FScriptDelegate(A, F));
    List.AddUnique(FScriptDelegate(B, F));
    List.AddUnique(FScriptDelegate(C, F));

    List.Remove(FScriptDelegate(A, F));
    ASSERT_EQ(List.Num(), 2);
    // From [A, B, C] with A removed, C moves from the end into slot 0, giving [C, B].
    EXPECT_EQ(List.GetInvocationList()[0].GetUObject(), C);
    EXPECT_EQ(List.GetInvocationList()[1].GetUObject(), B);

    // Removing something absent changes nothing.
    List.Remove(FScriptDelegate(A, F));
    EXPECT_EQ(List.Num(), 2);

    // Only the first equal binding goes.
    List.Add(FScriptDelegate(B, F));
    List.Remove(FScriptDelegate(B, F));
    ASSERT_EQ(List.Num(), 2);
    // From [C, B, B] the first B, at 1, goes and the last B moves into its slot, so B is still
    // found at 1 and the count is back to 2.
    EXPECT_EQ(List.Find(FScriptDelegate(B, F)), 1);
}

// A hole filled from the end must be checked again, since the moved binding may itself be dead.
TEST_F(FScriptDelegateTest, CompactReexaminesTheMovedBinding)
{
    UDelegateTestListener* Live = Make();
    UDelegateTestListener* Dying = Make();
    UDelegateTestListener* GoneA = Make();
    UDelegateTestListener* GoneB = Make();
    const FName F = Name(TEXT("OnValue"));

    // The dead last binding moves into the first hole and must be dropped as well.
    FMulticastScriptDelegate List;
    List.Add(FScriptDelegate(GoneA, F));
    List.Add(FScriptDelegate(Live, F));
    List.Add(FScriptDelegate(Dying, F));
    List.Add(FScriptDelegate(Live, FName()));
    List.Add(FScriptDelegate(GoneB, F));
    Destroy(GoneA);
    Destroy(GoneB);
    Dying->MarkPendingKill();

    // Of the five entries, GoneA, GoneB and the binding to Live with no function name go; Dying
    // and the named binding to Live remain.
    EXPECT_TRUE(List.Compact());
    // Pending-kill objects still exist, so their bindings stay.
    ASSERT_EQ(List.Num(), 2);
    EXPECT_NE(List.Find(FScriptDelegate(Live, F)), INDEX_NONE);
    bool bDyingKept = false;
    for (const FScriptDelegate& Binding : List.GetInvocationList())
    {
        bDyingKept |= Binding.GetUObject(true) == Dying;
    }
    EXPECT_TRUE(bDyingKept);
    Dying->ClearFlags(RF_PendingKill);
}

// Clear must release the allocation as well as the entries: Max, the capacity, drops to 0.
TEST_F(FScriptDelegateTest, ClearFreesTheStorage)
{
    UDelegateTestListener* A = Make();
    FMulticastScriptDelegate List;
    List.AddUnique(FScriptDelegate(A, Name(TEXT("OnValue"))));
    List.Clear();
    EXPECT_EQ(List.Num(), 0);
    EXPECT_EQ(List.GetInvocationList().Max(), 0);
}

TEST_F(FScriptDelegateTest, BroadcastCallsLiveBindingsAndDropsDeadOnes)
{
    UDelegateTestListener* A = Make();
    UDelegateTestListener* B = Make();
    UDelegateTestListener* Dying = Make();
    UDelegateTestListener* Gone = Make();
    const FName F = Name(TEXT("OnValue"));

    FMulticastScriptDelegate List;
    List.Add(FScriptDelegate(A, F));
    List.Add(FScriptDelegate());                       // unbound: removed
    List.Add(FScriptDelegate(Dying, F));               // pending kill: skipped, kept
    List.Add(FScriptDelegate(A, Name(TEXT("Missing")))); // no such function: skipped, kept
    List.Add(FScriptDelegate(Gone, F));                // destroyed: removed
    List.Add(FScriptDelegate(B, F));
    Destroy(Gone);
    Dying->MarkPendingKill();

    FOnValueParams Params;
    Params.Value = 5;
    Params.Total = 1;
    List.Broadcast(&Params);

    // Both live bindings ran in list order and wrote the out parameter in the same block.
    EXPECT_EQ(A->Calls, 1);
    EXPECT_EQ(B->Calls, 1);
    EXPECT_EQ(A->Received, 5);
    EXPECT_LT(A->CallOrder, B->CallOrder);
    // Total starts at 1 and each of the two live calls adds 5: 1 + 5 + 5 = 11.
    EXPECT_EQ(Params.Total, 11);
    EXPECT_EQ(Dying->Calls, 0);

    // The unbound binding's hole took the last binding (B); the destroyed one then went.
    ASSERT_EQ(List.Num(), 4);
    EXPECT_EQ(List.Find(FScriptDelegate(A, F)), 0);
    EXPECT_EQ(List.Find(FScriptDelegate(B, F)), 1);
    EXPECT_EQ(List.GetInvocationList()[2].GetUObject(true), Dying);
    EXPECT_EQ(List.Find(FScriptDelegate(A, Name(TEXT("Missing")))), 3);
    Dying->ClearFlags(RF_PendingKill);

    // An empty list calls nothing.
    FMulticastScriptDelegate Empty;
    // Total stays 11, the value left by the earlier broadcast.
    Empty.Broadcast(&Params);
    EXPECT_EQ(Params.Total, 11);
}

// Edits a binding makes during a broadcast show only in later broadcasts.
TEST_F(FScriptDelegateTest, BroadcastWalksTheListAsItWasWhenItStarted)
{
    UDelegateTestListener* A = Make();
    UDelegateTestListener* B = Make();
    UDelegateTestListener* C = Make();
    const FName F = Name(TEXT("OnValue"));

    FMulticastScriptDelegate List;
    List.AddUnique(FScriptDelegate(A, F));
    List.AddUnique(FScriptDelegate(B, F));
    // A's call removes B and adds C.
    A->ListToEdit = &List;
    A->BindingToRemove = FScriptDelegate(B, F);
    A->BindingToAdd = FScriptDelegate(C, F);

    FOnValueParams Params;
    Params.Value = 2;
    List.Broadcast(&Params);

    EXPECT_EQ(A->Calls, 1);
    EXPECT_EQ(B->Calls, 1);   // removed during the broadcast, still called in it
    EXPECT_EQ(C->Calls, 0);   // added during the broadcast, called from the next one
    // A's call took the list from [A, B] to [A] and then to [A, C].
    ASSERT_EQ(List.Num(), 2);
    EXPECT_EQ(List.Find(FScriptDelegate(B, F)), INDEX_NONE);
    EXPECT_NE(List.Find(FScriptDelegate(C, F)), INDEX_NONE);

    // Without an edit target the second broadcast leaves the list alone and calls A and C.
    A->ListToEdit = nullptr;
    List.Broadcast(&Params);
    EXPECT_EQ(B->Calls, 1);
    EXPECT_EQ(C->Calls, 1);
}

// ProcessDelegate returns whether the bound function ran; that needs a live, not pending-kill
// object with a function of that name.
TEST_F(FScriptDelegateTest, SingleDelegateCallsOnlyAReachableFunction)
{
    UDelegateTestListener* Listener = Make();
    UDelegateTestListener* Gone = Make();
    FScriptDelegate ToGone(Gone, Name(TEXT("OnValue")));
    Destroy(Gone);

    struct FCase
    {
        const char* What;
        FScriptDelegate Delegate;
        bool bPendingKill;
        bool bCalled;
    };
    // Cases hold copies of the delegates, so the copy of ToGone still refers to the destroyed
    // object.
    const FCase Cases[] = {
        {"bound", FScriptDelegate(Listener, Name(TEXT("OnValue"))), false, true},
        {"unbound", FScriptDelegate(), false, false},
        {"missing function", FScriptDelegate(Listener, Name(TEXT("Missing"))), false, false},
        {"pending-kill object", FScriptDelegate(Listener, Name(TEXT("OnValue"))), true, false},
        {"destroyed object", ToGone, false, false},
    };
    for (const FCase& Case : Cases)
    {
        Listener->Calls = 0;
        // Set per case and cleared at the end of the loop, so only this case sees a pending-kill
        // listener.
        if (Case.bPendingKill)
        {
            Listener->MarkPendingKill();
        }
        // A fresh block per case: Total stays 0 unless the call ran, when it becomes 0 + 3 = 3.
        FOnValueParams Params;
        Params.Value = 3;
        EXPECT_EQ(Case.Delegate.ProcessDelegate(&Params), Case.bCalled) << Case.What;
        EXPECT_EQ(Listener->Calls, Case.bCalled ? 1 : 0) << Case.What;
        EXPECT_EQ(Params.Total, Case.bCalled ? 3 : 0) << Case.What;
        Listener->ClearFlags(RF_PendingKill);
    }
}

namespace
{
// Bytecode assembled by hand for the call opcode tests.
class FCodeWriter
{
public:
    FCodeWriter& Byte(uint8 Value)
    {
        Bytes.Add(Value);
        return *this;
    }
    FCodeWriter& Int(int32 Value)
    {
        return Raw(&Value, sizeof(Value));
    }
    // Pointers are always written as 8 bytes, widened on narrower builds, in host byte order
    // because the bytes are copied straight from memory.
    FCodeWriter& Pointer(const void* Value)
    {
        const uint64 Bits = uint64(reinterpret_cast<UPTRINT>(Value));
        return Raw(&Bits, sizeof(Bits));
    }
    // Writes the byte 0x01 followed by the property's address, the form these tests use to name a
    // member of the context object.
    FCodeWriter& InstanceVariable(const UProperty* Property)
    {
        return Byte(0x01).Pointer(Property);
    }
    TArray<uint8> Bytes;

private:
    FCodeWriter& Raw(const void* Data, int32 Size)
    {
        for (int32 Index = 0; Index < Size; ++Index)
        {
            Bytes.Add(static_cast<const uint8*>(Data)[Index]);
        }
        return *this;
    }
};

// Searches only the class's own Children chain, not its superclasses; returns null when no field
// has the name or when the field with that name is not a property.
UProperty* FindClassMember(UClass* Class, const TCHAR* Name)
{
    for (UField* Field = Class->Children; Field != nullptr; Field = Field->Next)
    {
        if (Field->GetFName() == FName(Name))
        {
            return Cast<UProperty>(Field);
        }
    }
    return nullptr;
}

// Steps one expression of Code on Context; returns how many bytes it consumed.
int32 RunExpression(UObject* Context, TArray<uint8>& Code)
{
    // A frame over Context with no parameter block; one Step runs one expression, and the distance
    // the code pointer moved is the number of bytes that expression consumed.
    FFrame Stack(Context, Context->GetClass(), nullptr);
    Stack.Code = Code.GetData();
    Stack.Step(Context, nullptr);
    return int32(Stack.Code - Code.GetData());
}
} // namespace

TEST_F(FScriptDelegateTest, CallOpcodeBroadcastsWithCopiedOutParameters)
{
    UDelegateTestListener* Holder = Make();
    UDelegateTestListener* A = Make();
    UDelegateTestListener* B = Make();
    const FName F = Name(TEXT("OnValue"));
    UFunction* Signature = UDelegateTestListener::StaticClass()->FindFunctionByName(F);
    ASSERT_NE(Signature, nullptr);
    UProperty* Stash = FindClassMember(UDelegateTestListener::StaticClass(), TEXT("Stash"));
    ASSERT_NE(Stash, nullptr);
    // A property made at run time over the Listeners member, with OnValue as its signature; the
    // bytecode refers to it by address.
    UMulticastDelegateProperty* ListProperty = new (Package, FName(TEXT("DelegateTestListeners")), RF_Public)
        UMulticastDelegateProperty(FObjectInitializer(), EC_CppProperty,
                                   VT_MEMBER_OFFSET(UDelegateTestListener, Listeners), 0, Signature);

    Holder->Stash = 100;
    Holder->Listeners.AddUnique(FScriptDelegate(A, F));
    Holder->Listeners.AddUnique(FScriptDelegate(B, F));

    // Broadcast Holder.Listeners(7, Holder.Stash).
    FCodeWriter Code;
    Code.Byte(0x63).Pointer(Signature).InstanceVariable(ListProperty).Byte(0x1D).Int(7).InstanceVariable(Stash).Byte(0x16);
    Code.Byte(0x0B);   // a trailing byte the call must not consume
    // One less than the total, because the trailing byte must be left unread.
    EXPECT_EQ(RunExpression(Holder, Code.Bytes), Code.Bytes.Num() - 1);

    EXPECT_EQ(A->Received, 7);
    EXPECT_EQ(B->Received, 7);
    // 1 and 2 because SetUp reset the counter and these are the only calls in the test.
    EXPECT_EQ(A->CallOrder, 1);
    EXPECT_EQ(B->CallOrder, 2);
    // The out parameter started from the stored value and accumulated in the one block
    // shared by the bindings; the block is not written back.
    EXPECT_EQ(A->LastTotal, 107);
    EXPECT_EQ(B->LastTotal, 114);
    EXPECT_EQ(Holder->Stash, 100);
}

// With None as the list's owner nothing is called, but the argument expressions are still read, so
// the code pointer ends after them.
TEST_F(FScriptDelegateTest, CallOpcodeOnNoneListStillConsumesItsParameters)
{
    UDelegateTestListener* Holder = Make();
    UDelegateTestListener* A = Make();
    const FName F = Name(TEXT("OnValue"));
    UFunction* Signature = UDelegateTestListener::StaticClass()->FindFunctionByName(F);
    ASSERT_NE(Signature, nullptr);
    UProperty* Stash = FindClassMember(UDelegateTestListener::StaticClass(), TEXT("Stash"));
    ASSERT_NE(Stash, nullptr);
    UMulticastDelegateProperty* ListProperty = new (Package, FName(TEXT("DelegateTestNoneList")), RF_Public)
        UMulticastDelegateProperty(FObjectInitializer(), EC_CppProperty,
                                   VT_MEMBER_OFFSET(UDelegateTestListener, Listeners), 0, Signature);
    // A's own list holds a binding to A, so a broadcast reaching that list would raise A->Calls.
    A->Listeners.AddUnique(FScriptDelegate(A, F));

    // The list is a member of None: context None.Listeners, then the parameters.
    FCodeWriter Member;
    // The member expression is built first so its byte count can be written ahead of its bytes.
    Member.InstanceVariable(ListProperty);
    FCodeWriter Code;
    Code.Byte(0x63).Pointer(Signature);
    Code.Byte(0x19).Byte(0x2A).Int(Member.Bytes.Num()).Pointer(ListProperty).Byte(0);
    for (uint8 Byte : Member.Bytes)
    {
        Code.Byte(Byte);
    }
    Code.Byte(0x1D).Int(9).InstanceVariable(Stash).Byte(0x16);
    Code.Byte(0x0B);
    // All bytes but the trailing one are consumed here too.
    EXPECT_EQ(RunExpression(Holder, Code.Bytes), Code.Bytes.Num() - 1);
    EXPECT_EQ(A->Calls, 0);
    EXPECT_EQ(Holder->Calls, 0);
}

// A call whose argument expressions outnumber the signature's parameters ends the process.
TEST_F(FScriptDelegateTest, CallOpcodeWithMoreArgumentsThanTheSignatureIsRefused)
{
    UDelegateTestListener* Holder = Make();
    UFunction* Signature = UDelegateTestListener::StaticClass()->FindFunctionByName(Name(TEXT("OnValue")));
    ASSERT_NE(Signature, nullptr);
    UProperty* Stash = FindClassMember(UDelegateTestListener::StaticClass(), TEXT("Stash"));
    ASSERT_NE(Stash, nullptr);

    // Three argument expressions for a two-parameter signature; the call stops at the third,
    // before the list storage is used.
    FCodeWriter Code;
    Code.Byte(0x63).Pointer(Signature).InstanceVariable(Stash);
    Code.Byte(0x1D).Int(1).InstanceVariable(Stash).Byte(0x1D).Int(2).Byte(0x16);
    // Runs in a child process, which must exit with code 3 and print a message matching the given
    // pattern.
    EXPECT_EXIT(RunExpression(Holder, Code.Bytes), testing::ExitedWithCode(3),
                "More parameters than the delegate signature OnValue takes");
}
