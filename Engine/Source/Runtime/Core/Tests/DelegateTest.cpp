/*
 * Checks delegate handles, single-cast delegates, their bindings, multicast delegates and dynamic
 * delegates against the engine's delegate headers. FProbe payloads count their own constructions
 * and destructions, so each test can check that copying, assigning, removing and compacting leave
 * every payload destroyed exactly once. FCallLog records who ran and in what order, which pins
 * down broadcast order. TInspectableMulticast exposes the invocation list's slots and compaction
 * threshold, and FMortalBinding is a binding whose target can be declared dead through a flag. The
 * DynamicDelegate fixture installs FFakeObjectResolver before each test and removes it afterwards,
 * because dynamic delegates resolve objects and functions only through that resolver.
 */
#include "Delegates/Delegate.h"
#include "Delegates/DynamicDelegate.h"
#include "Delegates/MulticastDelegate.h"
// The handle counter is private; the wrap-around past the last 64-bit value can only be
// reached through a counter started near it.
#include "Delegates/DelegateHandleCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

namespace
{
// Counts constructions and destructions of payload values; a second destruction of the
// same value is counted apart.
struct FProbeCounts
{
    // Copy constructions count here too, so copies a delegate makes of its payload show up in
    // Live.
    int32 Constructed = 0;
    int32 Destroyed = 0;
    // Counted instead of Destroyed, so a double destruction does not also distort Live.
    int32 DestroyedTwice = 0;

    // Zero after a scope means every probe built in it was destroyed once; a positive value means
    // payloads are still held.
    int32 Live() const { return Constructed - Destroyed; }
};

// Payload type whose destructor notices a second destruction of the same storage through Mark.
struct FProbe
{
    // Set by the default initializer in both constructors and cleared to 0 by the first
    // destruction.
    static constexpr uint32 AliveMark = 0xA11CEu;

    // Not owned; the FProbeCounts must outlive every probe that points at it.
    FProbeCounts* Counts;
    int32 Value;
    uint32 Mark = AliveMark;

    FProbe(FProbeCounts& InCounts, int32 InValue)
        : Counts(&InCounts)
        , Value(InValue)
    {
        ++Counts->Constructed;
    }
    FProbe(const FProbe& Other)
        : Counts(Other.Counts)
        , Value(Other.Value)
    {
        ++Counts->Constructed;
    }
    // With assignment deleted, probes only come into being through the two constructors, so each
    // change in Live comes from a construction or a destruction.
    FProbe& operator=(const FProbe&) = delete;
    ~FProbe()
    {
        // A mark already cleared means this storage was destroyed before; only DestroyedTwice is
        // bumped.
        if (Mark != AliveMark)
        {
            ++Counts->DestroyedTwice;
            return;
        }
        // Cleared before counting, so any later destructor call on the same storage takes the
        // branch above.
        Mark = 0;
        ++Counts->Destroyed;
    }
};

// Tests compare Calls with an expected vector, which fixes both who ran and in which order.
struct FCallLog
{
    std::vector<int32> Calls;
};

int32 AddInts(int32 A, int32 B)
{
    return A + B;
}

int32 AddIntsWithPayload(int32 A, int32 B, int32 Payload)
{
    // Scaling the payload by 100 keeps it apart from the arguments: AddIntsWithPayload(2, 5, 4) is
    // 2 + 5 + 400 = 407.
    return A + B + Payload * 100;
}

void LogCall(FCallLog* Log, int32 Id)
{
    Log->Calls.push_back(Id);
}

// Differs from LogCall only by its code address, so it serves as another function in the
// same-binding cases.
void LogCallTwice(FCallLog* Log, int32 Id)
{
    Log->Calls.push_back(Id);
    Log->Calls.push_back(Id);
}

class FListener
{
public:
    explicit FListener(int32 InId)
        : Id(InId)
    {
    }
    virtual ~FListener() = default;

    void OnEvent(FCallLog* Log) { Log->Calls.push_back(Id); }
    // Packs the listener and tag into one number: Id 3 with tag 9 logs 3 * 1000 + 9 = 3009.
    void OnEventWithTag(FCallLog* Log, int32 Tag) { Log->Calls.push_back(Id * 1000 + Tag); }
    int32 Scaled(int32 Value) const { return Value * Id; }
    // Virtual, so a binding taken through the base class can be checked to run the override.
    virtual int32 Describe() const { return Id; }

    int32 Id;
};

class FDerivedListener : public FListener
{
public:
    using FListener::FListener;
    // Negated, so running the override on a listener of Id 3 gives -3, which the base version can
    // never give for that object.
    int32 Describe() const override { return -Id; }
};

// Exposes the protected list of a multicast delegate to the tests.
template <typename FuncType>
class TInspectableMulticast : public FMulticastDelegate<FuncType>
{
public:
    // Counts null slots as well as live bindings.
    int32 NumEntries() const { return this->InvocationList.Num(); }
    // Null slots are those emptied by removal and not yet compacted away.
    int32 NumNullEntries() const
    {
        int32 Count = 0;
        for (const IDelegateBinding* Binding : this->InvocationList)
        {
            Count += Binding == nullptr ? 1 : 0;
        }
        return Count;
    }
    int32 Threshold() const { return this->CompactionThreshold; }
    // Hands a raw binding to the list; the tests then watch FMortalBinding's Destroyed counter to
    // see when the list deletes it.
    uint64 AddOwned(IDelegateBinding* Binding) { return this->AddBinding(Binding); }
};

// A binding whose target can die, standing in for bindings to objects that are
// destroyed behind the delegate's back.
class FMortalBinding final : public TDelegateBinding<void(FCallLog*)>
{
public:
    // Alive is both the bound object and the liveness flag; the handle comes from the process-wide
    // counter like any other binding's.
    FMortalBinding(const bool* InAlive, int32 InId, int32* InDestroyed)
        : Alive(InAlive)
        , Id(InId)
        , Destroyed(InDestroyed)
        , Handle(NewDelegateHandle())
    {
    }
    // A copy keeps the handle and the Destroyed pointer, so copies are removable by the same
    // handle and their deletion is counted too.
    FMortalBinding(const FMortalBinding&) = default;
    ~FMortalBinding() override { ++*Destroyed; }

    FName GetFunctionName() const override { return FName(); }
    const void* GetCodeAddress() const override { return nullptr; }
    // Returning the flag's address lets RemoveAll(&flag) find this binding.
    const void* GetBoundObject() const override { return Alive; }
    EDelegateBindingKind GetKind() const override { return EDelegateBindingKind::ObjectMethod; }
    bool HasSameObject(const void* Object) const override { return Object == Alive; }
    // Reads the flag on each call, so flipping it to false makes later broadcasts skip this
    // binding.
    bool IsSafeToExecute() const override { return *Alive; }
    uint64 GetHandle() const override { return Handle; }
    FMortalBinding* CreateCopy() const override { return new FMortalBinding(*this); }
    // Never equal to any binding.
    bool IsSameBinding(const IDelegateBinding&) const override { return false; }
    void Execute(FCallLog* Log) const override { Log->Calls.push_back(Id); }

private:
    // Not owned; the flag must outlive the binding.
    const bool* Alive;
    int32 Id;
    int32* Destroyed;
    uint64 Handle;
};
} // namespace

TEST(DelegateHandle, CountsUpAndSkipsZeroWhenItWraps)
{
    const uint64 First = NewDelegateHandle();
    const uint64 Second = NewDelegateHandle();
    EXPECT_NE(First, 0u);
    EXPECT_GT(Second, First);

    // The counter hands out its start value first: max - 1, then max, then wraps to 1 because 0 is
    // skipped.
    FDelegateHandleCounter NearEnd(~uint64(0) - 1);
    EXPECT_EQ(NearEnd.Next(), ~uint64(0) - 1);
    EXPECT_EQ(NearEnd.Next(), ~uint64(0));
    EXPECT_EQ(NearEnd.Next(), 1u);
    EXPECT_EQ(NearEnd.Next(), 2u);

    // 0 is what an unbound delegate reports as its handle, so even a counter started at 0 first
    // returns 1.
    FDelegateHandleCounter StartedAtZero(0);
    EXPECT_EQ(StartedAtZero.Next(), 1u);
}

TEST(DelegateHandle, ThreadsNeverShareAHandle)
{
    constexpr int32 NumThreads = 8;
    constexpr int32 PerThread = 4000;
    // Two counters: the process-wide one, and one that wraps while the threads race.
    FDelegateHandleCounter Wrapping(~uint64(0) - uint64(NumThreads * PerThread / 2));

    std::vector<std::vector<uint64>> Global(NumThreads), Wrapped(NumThreads);
    // Every thread waits here until all have arrived, so the draws overlap instead of running one
    // thread after another.
    std::latch Start(NumThreads);
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        Threads.emplace_back([&, ThreadIndex] {
            // Reserved before the latch, so no reallocation happens while the threads draw.
            Global[ThreadIndex].reserve(PerThread);
            Wrapped[ThreadIndex].reserve(PerThread);
            Start.arrive_and_wait();
            for (int32 Count = 0; Count < PerThread; ++Count)
            {
                Global[ThreadIndex].push_back(NewDelegateHandle());
                Wrapped[ThreadIndex].push_back(Wrapping.Next());
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }

    // Both counters get the same three checks.
    for (std::vector<std::vector<uint64>>* PerThreadHandles : { &Global, &Wrapped })
    {
        std::vector<uint64> All;
        for (const std::vector<uint64>& Handles : *PerThreadHandles)
        {
            All.insert(All.end(), Handles.begin(), Handles.end());
        }
        std::sort(All.begin(), All.end());
        // After sorting, front is the smallest handle, so a nonzero front means 0 was never handed
        // out.
        EXPECT_NE(All.front(), 0u);
        // On a sorted vector, adjacent_find finds any value present twice.
        EXPECT_EQ(std::adjacent_find(All.begin(), All.end()), All.end()) << "a handle was handed out twice";
        EXPECT_EQ(All.size(), size_t(NumThreads * PerThread));
    }
}

TEST(SingleDelegate, FactoriesCallWithArgumentsThenPayload)
{
    FListener Listener(3);
    const FListener& ConstListener = Listener;

    typedef FSingleDelegate<int32(int32, int32)> FBinary;
    EXPECT_EQ(FBinary::CreateStatic(&AddInts).Execute(2, 5), 7);
    // The payload is passed after the call's own arguments: AddIntsWithPayload(2, 5, 4) = 407.
    EXPECT_EQ(FBinary::CreateStatic(&AddIntsWithPayload, 4).Execute(2, 5), 407);
    // Lambda payloads follow the arguments the same way: 3 * 4 - 1 = 11.
    EXPECT_EQ(FBinary::CreateLambda([](int32 A, int32 B, int32 C) { return A * B - C; }, 1).Execute(3, 4), 11);

    typedef FSingleDelegate<int32(int32)> FUnary;
    // A const object binds to a const method: Scaled(7) on Id 3 gives 21.
    EXPECT_EQ(FUnary::CreateRaw(&ConstListener, &FListener::Scaled).Execute(7), 21);

    FCallLog Log;
    typedef FSingleDelegate<void(FCallLog*)> FLogDelegate;
    FLogDelegate Tagged = FLogDelegate::CreateRaw(&Listener, &FListener::OnEventWithTag, 9);
    // Returns true because the binding ran.
    EXPECT_TRUE(Tagged.ExecuteIfBound(&Log));
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 3009 }));

    // A mutable lambda keeps its state between calls of the same binding.
    FLogDelegate Counting = FLogDelegate::CreateLambda([Next = 0](FCallLog* L) mutable { L->Calls.push_back(Next++); });
    Counting.Execute(&Log);
    Counting.Execute(&Log);
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 3009, 0, 1 }));
}

TEST(SingleDelegate, UnboundDelegates)
{
    FSingleDelegate<void(FCallLog*)> Empty;
    FCallLog Log;
    EXPECT_FALSE(Empty.IsBound());
    EXPECT_FALSE(Empty.ExecuteIfBound(&Log));
    // An unbound delegate reports handle 0 and has no binding object.
    EXPECT_EQ(Empty.GetHandle(), 0u);
    EXPECT_EQ(Empty.GetBinding(), nullptr);
    EXPECT_TRUE(Log.Calls.empty());

    // Execute on an unbound delegate ends the process with exit code 3 and this message;
    // EXPECT_EXIT runs it in a separate death-test process.
    EXPECT_EXIT(Empty.Execute(&Log), testing::ExitedWithCode(3), "Execute called on a delegate without a binding");
}

TEST(SingleDelegate, CopiesKeepTheHandleAndCopyThePayload)
{
    FProbeCounts Counts;
    {
        typedef FSingleDelegate<int32()> FGetter;
        // The temporary probe is copied into the binding and then destroyed, leaving one live
        // payload.
        FGetter Original = FGetter::CreateLambda([](const FProbe& P) { return P.Value; }, FProbe(Counts, 42));
        EXPECT_EQ(Counts.Live(), 1);
        const uint64 Handle = Original.GetHandle();
        EXPECT_NE(Handle, 0u);

        // Copy construction makes a new binding with its own payload copy but the same handle.
        FGetter Copy(Original);
        EXPECT_EQ(Counts.Live(), 2);
        EXPECT_EQ(Copy.GetHandle(), Handle);
        EXPECT_NE(Copy.GetBinding(), Original.GetBinding());
        EXPECT_EQ(Copy.Execute(), 42);

        // Self-assignment keeps the very same binding.
        const FGetter::BindingType* Before = Copy.GetBinding();
        FGetter& Alias = Copy;
        // Assigning through the alias is a self-assignment: neither a payload copy nor a new
        // binding may appear.
        Copy = Alias;
        EXPECT_EQ(Copy.GetBinding(), Before);
        EXPECT_EQ(Counts.Live(), 2);

        // Assigning over a bound delegate destroys its binding first.
        FGetter Other = FGetter::CreateLambda([](const FProbe& P) { return -P.Value; }, FProbe(Counts, 5));
        EXPECT_EQ(Counts.Live(), 3);
        // The probe holding 5 is destroyed and Original's payload is copied in, so Live stays at
        // 3.
        Other = Original;
        EXPECT_EQ(Counts.Live(), 3);
        EXPECT_EQ(Other.Execute(), 42);
        EXPECT_EQ(Other.GetHandle(), Handle);

        // Assigning an unbound delegate leaves an unbound one.
        Other = FGetter();
        EXPECT_FALSE(Other.IsBound());
        EXPECT_EQ(Counts.Live(), 2);

        // Moving transfers the binding itself, so no payload is copied and Copy becomes unbound.
        FGetter Moved(std::move(Copy));
        EXPECT_FALSE(Copy.IsBound());
        EXPECT_EQ(Moved.GetHandle(), Handle);
        EXPECT_EQ(Counts.Live(), 2);
    }
    EXPECT_EQ(Counts.Live(), 0);
    // Every probe was destroyed once; none of the copies, assignments or the move destroyed one
    // twice.
    EXPECT_EQ(Counts.DestroyedTwice, 0);
}

TEST(SingleDelegate, ArraysOfDelegatesRemoveByHandle)
{
    // Delegates are moved bytewise inside arrays; removal destroys each removed binding once.
    FProbeCounts Counts;
    typedef FSingleDelegate<int32()> FGetter;
    {
        TArray<FGetter> Sinks;
        // Marks the entries whose handles are collected below: indexes 1, 2 and 5.
        const bool Removed[] = { false, true, true, false, false, true };
        for (int32 Index = 0; Index < 6; ++Index)
        {
            Sinks.Add(FGetter::CreateLambda([](const FProbe& P) { return P.Value; }, FProbe(Counts, Index)));
        }
        const uint64 Handles[] = { Sinks[1].GetHandle(), Sinks[2].GetHandle(), Sinks[5].GetHandle() };
        // Recorded so the test can check that removal does not reallocate the array.
        const int32 Capacity = Sinks.Max();
        EXPECT_EQ(Counts.Live(), 6);

        // The predicate matches by handle, which each delegate keeps through the array's moves.
        const int32 NumRemoved = Sinks.RemoveAll([&](const FGetter& Sink) {
            return Sink.GetHandle() == Handles[0] || Sink.GetHandle() == Handles[1] || Sink.GetHandle() == Handles[2];
        });
        EXPECT_EQ(NumRemoved, 3);
        EXPECT_EQ(Sinks.Max(), Capacity);
        EXPECT_EQ(Counts.Live(), 3);
        ASSERT_EQ(Sinks.Num(), 3);
        int32 Next = 0;
        // The survivors keep their order: indexes 0, 3 and 4 run in that order.
        for (int32 Index = 0; Index < 6; ++Index)
        {
            if (!Removed[Index])
            {
                EXPECT_EQ(Sinks[Next++].Execute(), Index);
            }
        }
    }
    EXPECT_EQ(Counts.Live(), 0);
    EXPECT_EQ(Counts.DestroyedTwice, 0);
}

TEST(DelegateBinding, KindsObjectsAndSameBinding)
{
    FListener First(1);
    FListener Second(2);
    FDerivedListener Derived(3);
    typedef FSingleDelegate<void(FCallLog*)> FLogDelegate;
    typedef FSingleDelegate<int32()> FDescribe;

    FLogDelegate Raw = FLogDelegate::CreateRaw(&First, &FListener::OnEvent);
    FLogDelegate RawAgain = FLogDelegate::CreateRaw(&First, &FListener::OnEvent);
    FLogDelegate RawOther = FLogDelegate::CreateRaw(&Second, &FListener::OnEvent);
    FLogDelegate Static = FLogDelegate::CreateStatic(&LogCall, 1);
    FLogDelegate StaticAgain = FLogDelegate::CreateStatic(&LogCall, 2);
    FLogDelegate StaticOther = FLogDelegate::CreateStatic(&LogCallTwice, 1);
    FLogDelegate Lambda = FLogDelegate::CreateLambda([](FCallLog*) {});

    const IDelegateBinding& RawBinding = *Raw.GetBinding();
    EXPECT_EQ(RawBinding.GetKind(), EDelegateBindingKind::RawMethod);
    EXPECT_EQ(Static.GetBinding()->GetKind(), EDelegateBindingKind::StaticFunction);
    EXPECT_EQ(Lambda.GetBinding()->GetKind(), EDelegateBindingKind::Functor);
    EXPECT_EQ(RawBinding.GetBoundObject(), &First);
    EXPECT_EQ(Static.GetBinding()->GetBoundObject(), nullptr);
    // Raw method bindings report no function name (None).
    EXPECT_TRUE(RawBinding.GetFunctionName().IsNone());
    // A static binding's code address is the function's own address.
    EXPECT_EQ(Static.GetBinding()->GetCodeAddress(), reinterpret_cast<const void*>(&LogCall));

    EXPECT_TRUE(RawBinding.HasSameObject(&First));
    EXPECT_FALSE(RawBinding.HasSameObject(&Second));
    // A null object never matches, even for the static binding whose bound object is null.
    EXPECT_FALSE(RawBinding.HasSameObject(nullptr));
    EXPECT_FALSE(Static.GetBinding()->HasSameObject(nullptr));
    // This raw binding reports itself as not compactable.
    EXPECT_FALSE(RawBinding.IsCompactable());

    struct FCase
    {
        const FLogDelegate* A;
        const FLogDelegate* B;
        bool bSame;
    };
    const FCase Cases[] = {
        { &Raw, &RawAgain, true },         // same method and object, different handles
        { &Raw, &RawOther, false },        // another object
        { &Raw, &Static, false },          // not a method kind
        { &Static, &StaticAgain, true },   // same function; the payload is not compared
        { &Static, &StaticOther, false },  // another function
        { &Static, &Raw, false },
        { &Lambda, &Lambda, true },        // a function object is only itself
        { &Lambda, &Static, false },
    };
    for (const FCase& Case : Cases)
    {
        // The index of the failing case is streamed as the pointer difference into Cases.
        EXPECT_EQ(Case.A->GetBinding()->IsSameBinding(*Case.B->GetBinding()), Case.bSame)
            << int32(&Case - Cases);
    }
    // A copy of a lambda delegate holds a separate functor binding, which is not the same binding
    // as the original.
    EXPECT_FALSE(Lambda.GetBinding()->IsSameBinding(*FLogDelegate(Lambda).GetBinding()));

    // A virtual method resolves to the override the object runs, whichever class names it.
    FDescribe ThroughBase = FDescribe::CreateRaw(static_cast<FListener*>(&Derived), &FListener::Describe);
    FDescribe ThroughDerived = FDescribe::CreateRaw(&Derived, &FDerivedListener::Describe);
    FDescribe OnBase = FDescribe::CreateRaw(&First, &FListener::Describe);
    EXPECT_EQ(ThroughBase.Execute(), -3);
    // Both bindings report the override's address, and that differs from the base version bound on
    // First.
    EXPECT_EQ(ThroughBase.GetBinding()->GetCodeAddress(), ThroughDerived.GetBinding()->GetCodeAddress());
    EXPECT_NE(ThroughBase.GetBinding()->GetCodeAddress(), OnBase.GetBinding()->GetCodeAddress());
    EXPECT_NE(ThroughBase.GetBinding()->GetCodeAddress(), nullptr);
}

TEST(MulticastDelegate, BroadcastCallsTheLatestFirst)
{
    FListener Listener(7);
    FCallLog Log;
    TInspectableMulticast<void(FCallLog*)> Event;

    const uint64 StaticHandle = Event.AddStatic(&LogCall, 1);
    const uint64 LambdaHandle = Event.AddLambda([](FCallLog* L, int32 Id) { L->Calls.push_back(Id); }, 2);
    // The same raw binding twice: two entries, two handles.
    const uint64 RawHandle = Event.AddRaw(&Listener, &FListener::OnEvent);
    // Each add gets its own fresh handle, even for an identical binding.
    const uint64 RawHandleAgain = Event.AddRaw(&Listener, &FListener::OnEvent);
    const uint64 Handles[] = { StaticHandle, LambdaHandle, RawHandle, RawHandleAgain };
    for (int32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_NE(Handles[Index], 0u);
        for (int32 Other = 0; Other < Index; ++Other)
        {
            EXPECT_NE(Handles[Index], Handles[Other]);
        }
    }
    EXPECT_EQ(Event.NumEntries(), 4);

    Event.Broadcast(&Log);
    // Broadcast runs from the latest add to the first: both raw entries (7, 7), the lambda (2),
    // then the static (1).
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 7, 7, 2, 1 }));

    Log.Calls.clear();
    // Removes only the entry with that handle; the identical raw entry stays.
    Event.RemoveByHandle(RawHandle);
    Event.Broadcast(&Log);
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 7, 2, 1 }));
}

TEST(MulticastDelegate, AddCopiesTheBindingAndRemovalFindsCopies)
{
    FCallLog Log;
    TInspectableMulticast<void(FCallLog*)> Event;
    typedef FSingleDelegate<void(FCallLog*)> FLogDelegate;

    // Adding an unbound delegate returns handle 0 and adds no entry.
    EXPECT_EQ(Event.Add(FLogDelegate()), 0u);
    EXPECT_EQ(Event.NumEntries(), 0);

    FLogDelegate Delegate = FLogDelegate::CreateStatic(&LogCall, 5);
    const uint64 Handle = Event.Add(Delegate);
    // Add returns the handle of the delegate passed in, not a new one.
    EXPECT_EQ(Handle, Delegate.GetHandle());
    Event.AddStatic(&LogCall, 6);

    // The list holds its own copy: the original may go away.
    Delegate = FLogDelegate();
    Event.Broadcast(&Log);
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 6, 5 }));

    // A copy of the delegate carries the handle and removes the list's entry.
    FLogDelegate Another = FLogDelegate::CreateStatic(&LogCall, 8);
    const FLogDelegate CopyOfAnother(Another);
    Event.Add(Another);
    // The copy shares Another's handle, so it removes the entry that Add made from Another.
    Event.RemoveByHandle(CopyOfAnother.GetHandle());
    Event.RemoveByHandle(Handle);
    Log.Calls.clear();
    Event.Broadcast(&Log);
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 6 }));

    // Handle 0 and unknown handles remove nothing.
    Event.RemoveByHandle(0);
    Event.RemoveByHandle(Handle);
    // Handle 0 and the handle already removed change nothing; entry 6 is still bound.
    EXPECT_TRUE(Event.HasAnyBinding());
}

TEST(MulticastDelegate, RemoveAllRemovesEveryBindingOfTheObject)
{
    FListener Target(1);
    FListener Bystander(2);
    FCallLog Log;
    FMulticastDelegate<void(FCallLog*)> Event;
    Event.AddRaw(&Target, &FListener::OnEvent);
    Event.AddRaw(&Bystander, &FListener::OnEvent);
    Event.AddRaw(&Target, &FListener::OnEventWithTag, 4);
    Event.AddStatic(&LogCall, 3);
    Event.AddLambda([](FCallLog* L) { L->Calls.push_back(5); });

    // A null object matches no binding, not even the static and lambda ones, so all five still
    // run.
    Event.RemoveAll(nullptr);
    Event.Broadcast(&Log);
    // Latest first: lambda 5, static 3, Target's tagged call 1 * 1000 + 4, Bystander 2, Target 1.
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 5, 3, 1004, 2, 1 }));

    Log.Calls.clear();
    // Removes both of Target's bindings, the one with a payload included.
    Event.RemoveAll(&Target);
    Event.Broadcast(&Log);
    // Compaction moved entries, so only the set of callers is fixed.
    std::sort(Log.Calls.begin(), Log.Calls.end());
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 2, 3, 5 }));
}

TEST(MulticastDelegate, RemovalDuringBroadcastLeavesANullUntilTheOutermostEnds)
{
    FCallLog Log;
    TInspectableMulticast<void(FCallLog*)> Event;
    uint64 Victim = 0;
    int32 Depth = 0;

    Event.AddStatic(&LogCall, 1);
    // Victim is captured by reference, so it holds this handle by the time the lambda runs.
    Victim = Event.AddStatic(&LogCall, 2);
    Event.AddLambda([&](FCallLog* L) {
        L->Calls.push_back(3);
        // The first call starts a nested broadcast; the call from inside the nested one removes
        // Victim.
        if (Depth++ == 0)
        {
            // A nested broadcast removes the entry; neither broadcast compacts before the
            // outer one ends.
            Event.Broadcast(L);
        }
        else
        {
            // Removal during a broadcast leaves a null slot: still 3 entries, 1 of them null.
            Event.RemoveByHandle(Victim);
            EXPECT_EQ(Event.NumEntries(), 3);
            EXPECT_EQ(Event.NumNullEntries(), 1);
        }
    });

    Event.Broadcast(&Log);
    // Outer: 3, nested: 3 (removes 2) then the null is skipped, 1; outer goes on: null, 1.
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 3, 3, 1, 1 }));
    // After the outer broadcast ends, the null is compacted away.
    EXPECT_EQ(Event.NumEntries(), 2);
    EXPECT_EQ(Event.NumNullEntries(), 0);
    // Compaction sets the threshold to twice the live entries: 2 live entries give 4.
    EXPECT_EQ(Event.Threshold(), 4);
}

TEST(MulticastDelegate, HasAnyBindingIgnoresNullsButNotDeadObjects)
{
    TInspectableMulticast<void(FCallLog*)> Event;
    FCallLog Log;
    EXPECT_FALSE(Event.HasAnyBinding());

    uint64 Self = 0;
    bool bSeenInside = true;
    // The lambda reads Self when it runs, after this assignment has stored its handle.
    Self = Event.AddLambda([&](FCallLog*) {
        Event.RemoveByHandle(Self);
        // Called while the list still holds the null left by the removal above; a null slot does
        // not count as a binding.
        bSeenInside = Event.HasAnyBinding();
    });
    Event.Broadcast(&Log);
    EXPECT_FALSE(bSeenInside);
    EXPECT_FALSE(Event.HasAnyBinding());
    EXPECT_EQ(Event.NumEntries(), 1); // one null entry, below the threshold of 2

    // bAlive and Destroyed are declared before Dead, so they outlive the list and the binding it
    // owns.
    bool bAlive = false;
    int32 Destroyed = 0;
    TInspectableMulticast<void(FCallLog*)> Dead;
    Dead.AddOwned(new FMortalBinding(&bAlive, 1, &Destroyed));
    // A binding to a dead object still counts as a binding.
    EXPECT_TRUE(Dead.HasAnyBinding());
}

TEST(MulticastDelegate, CompactionThreshold)
{
    FCallLog Log;
    TInspectableMulticast<void(FCallLog*)> Event;
    // A new list starts with a threshold of 2.
    EXPECT_EQ(Event.Threshold(), 2);

    // With one entry a null is kept: the list is below the threshold of 2.
    const uint64 First = Event.AddStatic(&LogCall, 1);
    Event.RemoveByHandle(First);
    EXPECT_EQ(Event.NumEntries(), 1);
    EXPECT_EQ(Event.NumNullEntries(), 1);
    // One slot is below the threshold, so even an explicit compaction keeps the null.
    Event.CompactInvocationList();
    EXPECT_EQ(Event.NumEntries(), 1);

    // At 2 entries the broadcast that meets the null compacts it away.
    Event.AddStatic(&LogCall, 2);
    // Now 2 slots, null included, reach the threshold; the broadcast compacts to 1 entry and the
    // threshold stays at 2 * 1.
    Event.Broadcast(&Log);
    EXPECT_EQ(Event.NumEntries(), 1);
    EXPECT_EQ(Event.NumNullEntries(), 0);
    EXPECT_EQ(Event.Threshold(), 2);

    // Compacting 3 live entries doubles the threshold to 6 ...
    Event.AddStatic(&LogCall, 3);
    Event.AddStatic(&LogCall, 4);
    // Compaction doubles the threshold from the live count even when nothing is removed: 3 live
    // entries give 6.
    Event.CompactInvocationList();
    EXPECT_EQ(Event.NumEntries(), 3);
    EXPECT_EQ(Event.Threshold(), 6);

    // ... so nulls stay until the list holds 6 entries again.
    const uint64 Fifth = Event.AddStatic(&LogCall, 5);
    Event.RemoveByHandle(Fifth);
    // 4 slots, one null, is below 6, so the null survives the broadcast.
    Event.Broadcast(&Log);
    EXPECT_EQ(Event.NumEntries(), 4);
    EXPECT_EQ(Event.NumNullEntries(), 1);
    Event.AddStatic(&LogCall, 6);
    Event.AddStatic(&LogCall, 7);
    Log.Calls.clear();
    // 6 slots reach the threshold: the null is dropped, 5 entries remain and the threshold becomes
    // 2 * 5 = 10.
    Event.Broadcast(&Log);
    EXPECT_EQ(Event.NumEntries(), 5);
    EXPECT_EQ(Event.NumNullEntries(), 0);
    EXPECT_EQ(Event.Threshold(), 10);
    std::sort(Log.Calls.begin(), Log.Calls.end());
    // Sorted because compaction may have moved entries.
    EXPECT_EQ(Log.Calls, (std::vector<int32>{ 2, 3, 4, 6, 7 }));
}

TEST(MulticastDelegate, BindingsOfDeadObjectsAreSkippedAndCompacted)
{
    FCallLog Log;
    bool bFirstAlive = true;
    bool bSecondAlive = true;
    int32 Destroyed = 0;
    {
        TInspectableMulticast<void(FCallLog*)> Event;
        // The list deletes these bindings; Destroyed counts each deletion.
        Event.AddOwned(new FMortalBinding(&bFirstAlive, 1, &Destroyed));
        Event.AddOwned(new FMortalBinding(&bSecondAlive, 2, &Destroyed));
        Event.AddStatic(&LogCall, 3);

        Event.Broadcast(&Log);
        // Latest first: static 3, then mortal 2, then mortal 1.
        EXPECT_EQ(Log.Calls, (std::vector<int32>{ 3, 2, 1 }));
        EXPECT_EQ(Event.NumEntries(), 3);

        bSecondAlive = false;
        Log.Calls.clear();
        // The dead binding is skipped, and this broadcast deletes it (3 slots reach the threshold
        // of 2), leaving 2 entries.
        Event.Broadcast(&Log);
        EXPECT_EQ(Log.Calls, (std::vector<int32>{ 3, 1 }));
        EXPECT_EQ(Event.NumEntries(), 2);
        EXPECT_EQ(Destroyed, 1);

        // RemoveAll asks the binding about its object even when the object is dead.
        bFirstAlive = false;
        // Matches through the flag's address, the binding's bound object, though IsSafeToExecute
        // is now false.
        Event.RemoveAll(&bFirstAlive);
        EXPECT_EQ(Destroyed, 2);
    }
    // The list's destructor had no mortal binding left to delete, so the count stays at 2.
    EXPECT_EQ(Destroyed, 2);
}

TEST(MulticastDelegate, PayloadsLiveExactlyAsLongAsTheirBindings)
{
    FProbeCounts Counts;
    {
        FMulticastDelegate<void(FCallLog*)> Event;
        typedef FSingleDelegate<void(FCallLog*)> FLogDelegate;
        FListener Listener(1);

        FLogDelegate Delegate = FLogDelegate::CreateLambda([](FCallLog* L, const FProbe& P) { L->Calls.push_back(P.Value); }, FProbe(Counts, 10));
        Event.Add(Delegate);
        // Each Add copies the binding and its probe: Delegate's own plus two list copies make 3
        // live payloads.
        Event.Add(Delegate);
        // The int payload is not a probe, so Live stays 3.
        Event.AddRaw(&Listener, &FListener::OnEventWithTag, 2);
        EXPECT_EQ(Counts.Live(), 3);

        // A binding removing itself mid-broadcast still owns its payload until the
        // broadcast is over.
        uint64 Self = 0;
        int32 ValueAfterRemoval = 0;
        int32 LiveAfterRemoval = 0;
        Self = Event.AddLambda(
            [&](FCallLog*, const FProbe& P) {
                Event.RemoveByHandle(Self);
                // Only one of the two entries sharing Delegate's handle is removed; the log shows
                // one 10 still runs.
                Event.RemoveByHandle(Delegate.GetHandle());
                LiveAfterRemoval = Counts.Live();
                ValueAfterRemoval = P.Value;
            },
            FProbe(Counts, 20));
        EXPECT_EQ(Counts.Live(), 4);

        FCallLog Log;
        Event.Broadcast(&Log);
        EXPECT_EQ(ValueAfterRemoval, 20);
        // Nothing was destroyed during the broadcast, though two bindings were already removed.
        EXPECT_EQ(LiveAfterRemoval, 4);
        // After the broadcast, the removed bindings' payloads are gone: Delegate's probe and one
        // list copy remain.
        EXPECT_EQ(Counts.Live(), 2);
        // The self-removing lambda ran first, then the raw call 1 * 1000 + 2, then the remaining
        // copy's 10.
        EXPECT_EQ(Log.Calls, (std::vector<int32>{ 1002, 10 }));

        // Clearing the delegate destroys its probe; the list's copy keeps 1 alive.
        Delegate = FLogDelegate();
        EXPECT_EQ(Counts.Live(), 1);
    }
    EXPECT_EQ(Counts.Live(), 0);
    // Every probe was destroyed once, including those of bindings removed mid-broadcast.
    EXPECT_EQ(Counts.DestroyedTwice, 0);
}

namespace
{
// Stands in for the object system: a few objects by (index, serial), each with a
// pending-kill flag and the names of its class's functions.
class FFakeObjectResolver final : public IDelegateObjectResolver
{
public:
    struct FObject
    {
        int32 Index;
        int32 Serial;
        bool bPendingKill;
        std::vector<FName> Functions;
    };

    std::vector<FObject> Objects;
    // Mutable so the const lookups can count; the tests check and reset them.
    mutable int32 Lookups = 0;
    mutable int32 LookupsAcceptingPendingKill = 0;

    // Serial 0 never resolves, and pending-kill objects resolve only when the caller accepts them.
    UObject* ResolveWeakObject(int32 ObjectIndex, int32 ObjectSerialNumber, bool bEvenIfPendingKill) const override
    {
        ++Lookups;
        LookupsAcceptingPendingKill += bEvenIfPendingKill ? 1 : 0;
        for (const FObject& Object : Objects)
        {
            if (ObjectSerialNumber != 0 && Object.Index == ObjectIndex && Object.Serial == ObjectSerialNumber
                && (bEvenIfPendingKill || !Object.bPendingKill))
            {
                // The address of the test record stands in as the object; only this resolver's
                // FindFunction reads it back.
                return reinterpret_cast<UObject*>(const_cast<FObject*>(&Object));
            }
        }
        return nullptr;
    }

    // Casts the object back to its record, so it only accepts pointers returned by
    // ResolveWeakObject above.
    UFunction* FindFunction(UObject* Object, FName FunctionName) const override
    {
        const FObject* Found = reinterpret_cast<const FObject*>(Object);
        for (const FName& Name : Found->Functions)
        {
            if (Name == FunctionName)
            {
                // A non-null result only signals that the function exists; it points at the stored
                // name.
                return reinterpret_cast<UFunction*>(const_cast<FName*>(&Name));
            }
        }
        return nullptr;
    }
};

class DynamicDelegate : public testing::Test
{
protected:
    // Object 4 with serial 11 is alive; object 5 with serial 12 is pending kill.
    void SetUp() override
    {
        Resolver.Objects = {
            { 4, 11, false, { FName(TEXT("OnHit")), FName(TEXT("OnMiss")) } },
            { 5, 12, true, { FName(TEXT("OnHit")) } },
        };
        FDynamicDelegate::SetObjectResolver(&Resolver);
    }
    // Cleared so no later test reaches this fixture's resolver after it is gone.
    void TearDown() override { FDynamicDelegate::SetObjectResolver(nullptr); }

    FFakeObjectResolver Resolver;
};
} // namespace

TEST_F(DynamicDelegate, BoundNeedsANameALiveObjectAndTheFunction)
{
    struct FCase
    {
        int32 Index;
        int32 Serial;
        const TCHAR* Function; // null for None
        bool bBound;
    };
    const FCase Cases[] = {
        { 4, 11, TEXT("OnHit"), true },
        { 4, 11, TEXT("onhit"), true },    // names ignore case
        { 4, 11, nullptr, false },         // None, object alive
        { 4, 11, TEXT("OnJump"), false },  // the class has no such function
        { 4, 12, TEXT("OnHit"), false },   // serial number of another object
        { 4, 0, TEXT("OnHit"), false },    // serial number 0 resolves to nothing
        { 5, 12, TEXT("OnHit"), false },   // pending kill
        { 9, 11, TEXT("OnHit"), false },   // no such object
    };
    for (const FCase& Case : Cases)
    {
        // A null Function builds the None name.
        const FDynamicDelegate Delegate(Case.Index, Case.Serial, Case.Function ? FName(Case.Function) : FName());
        EXPECT_EQ(Delegate.IsBound(), Case.bBound) << int32(&Case - Cases);
    }
    // IsBound never asks for objects that are pending kill.
    EXPECT_EQ(Resolver.LookupsAcceptingPendingKill, 0);

    // A None name is refused before the object system is asked anything.
    Resolver.Lookups = 0;
    EXPECT_FALSE(FDynamicDelegate().IsBound());
    EXPECT_FALSE(FDynamicDelegate(4, 11, FName()).IsBound());
    // No lookup happened, because a None name is refused before the resolver is asked.
    EXPECT_EQ(Resolver.Lookups, 0);

    // Without the object system nothing resolves.
    FDynamicDelegate::SetObjectResolver(nullptr);
    EXPECT_FALSE(FDynamicDelegate(4, 11, FName(TEXT("OnHit"))).IsBound());
}

TEST_F(DynamicDelegate, CompactionDropsNoneNamesAndInvalidObjects)
{
    FDynamicMulticastDelegate Event;
    const FName OnHit(TEXT("OnHit"));
    const FName OnGone(TEXT("OnGone")); // a missing function does not make an entry invalid
    Event.InvocationList.Add(FDynamicDelegate(5, 12, OnHit));  // pending kill
    Event.InvocationList.Add(FDynamicDelegate(4, 11, OnHit));
    Event.InvocationList.Add(FDynamicDelegate(4, 11, FName()));
    Event.InvocationList.Add(FDynamicDelegate(4, 11, OnGone));
    Event.InvocationList.Add(FDynamicDelegate(4, 99, OnHit));  // stale
    Event.InvocationList.Add(FDynamicDelegate(4, 0, OnHit));   // stale, moved into an earlier hole

    // Returns true here, and some entries are removed.
    EXPECT_TRUE(Event.CompactInvocationList());
    ASSERT_EQ(Event.InvocationList.Num(), 2);
    // Compaction may move entries, so the test looks for both names in either order.
    std::vector<FName> Kept = { Event.InvocationList[0].GetFunctionName(), Event.InvocationList[1].GetFunctionName() };
    EXPECT_TRUE(std::find(Kept.begin(), Kept.end(), OnHit) != Kept.end());
    EXPECT_TRUE(std::find(Kept.begin(), Kept.end(), OnGone) != Kept.end());
    for (const FDynamicDelegate& Entry : Event.InvocationList)
    {
        EXPECT_EQ(Entry.GetObjectIndex(), 4);
        EXPECT_EQ(Entry.GetObjectSerialNumber(), 11);
    }

    FDynamicDelegate::SetObjectResolver(nullptr);
    // With no resolver no object resolves, so every entry is dropped.
    EXPECT_TRUE(Event.CompactInvocationList());
    EXPECT_EQ(Event.InvocationList.Num(), 0);
}
