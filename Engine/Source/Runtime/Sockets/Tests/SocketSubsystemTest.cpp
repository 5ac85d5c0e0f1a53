/*
 * Tests the Windows socket subsystem through FSocketsTest, which gives each test its own started
 * FTestSocketSubsystem and deletes the sockets made through its helpers afterwards. The tests
 * cover error-code mapping, start-up, socket creation by kind name, port binding, and choosing the
 * local address from the command line. They also cover adapter listing, the host-name cache and
 * the asynchronous resolve requests. Resolve tests that need workers swap in a pool of their own
 * for their scope only. The registry test runs on its own FSocketsModule with stub subsystems,
 * while the last test reads the module's process-wide default.
 */
#include "SocketsTestSupport.h"

#include "HAL/OutputDevices.h"
#include "HAL/ThreadPool.h"
#include "LinuxProbe.h"
#include "Misc/LogRedirector.h"

#include <thread>

TEST_F(FSocketsTest, MapErrorCode)
{
    // Each case pairs a native code with the enum value the mapping must give. Codes without an
    // entry, such as 12345 and 10072, must map to 0, and 6 must map the same way as 10054.
    struct FCase
    {
        int32 Code;
        ESocketErrorCode Expected;
    };
    const FCase Cases[] = {
        { 0, 0 },
        { 10004, 1 },
        { 10024, 6 },
        { 10035, 7 },
        { 10040, 12 },
        { 10053, 25 },
        { 10054, 26 },
        { 6, 26 },
        { 10060, 32 },
        { 10071, 43 },
        { 10072, 0 },
        { 10091, 45 },
        { 10093, 47 },
        { 10101, 44 },
        { 11001, 48 },
        { 11004, 51 },
        { 12345, 0 },
    };
    for (const FCase& Case : Cases)
    {
        // Streaming the code makes a failure name the case that broke.
        EXPECT_EQ(Subsystem.MapErrorCode(Case.Code), Case.Expected) << Case.Code;
    }
    // -1 stands for the calling thread's last error.
    WSASetLastError(10054);
    // Two different last errors are set in turn, so -1 must read the current value on each call
    // rather than a stored one. LastError must then agree with the latest value.
    EXPECT_EQ(Subsystem.MapErrorCode(-1), 26);
    WSASetLastError(10060);
    EXPECT_EQ(Subsystem.MapErrorCode(-1), 32);
    EXPECT_EQ(Subsystem.LastError(), 32);
}

TEST(SocketSubsystemWindows, StartNetworkSucceedsOnlyOnce)
{
    FSocketSubsystemWindows Subsystem;
    FString Error;
    // A second start on an already started object returns false without writing any message into
    // Error.
    EXPECT_TRUE(Subsystem.StartNetwork(Error));
    EXPECT_FALSE(Subsystem.StartNetwork(Error));
    EXPECT_TRUE(Error.IsEmpty());
    Subsystem.StopNetwork();
    // The name, adapter and broadcast answers are checked after StopNetwork, so they must not
    // depend on the network being started.
    EXPECT_EQ(FString(Subsystem.ApiName()), FString(TEXT("WinSock")));
    EXPECT_TRUE(Subsystem.HasNetworkAdapter());
    EXPECT_FALSE(Subsystem.SkipsSocketBroadcast());
}

TEST_F(FSocketsTest, NewSocketByKindName)
{
    // Both sockets go through Track, so TearDown deletes them, and the description given at
    // creation is read back.
    FSocketBSD* Datagram = NewDatagram();
    FSocketBSD* Stream = NewStream();
    EXPECT_EQ(Datagram->GetSocketKind(), ESocketKind::Datagram);
    EXPECT_EQ(Datagram->GetDescription(), FString(TEXT("test datagram")));
    EXPECT_EQ(LinuxProbe::SocketType(Datagram->GetNativeSocket()), 2);
    EXPECT_EQ(Stream->GetSocketKind(), ESocketKind::Streaming);
    EXPECT_EQ(LinuxProbe::SocketType(Stream->GetNativeSocket()), 1);
    // Kept out of child processes.
    EXPECT_TRUE(LinuxProbe::IsCloseOnExec(Datagram->GetNativeSocket()));
    EXPECT_TRUE(LinuxProbe::IsCloseOnExec(Stream->GetNativeSocket()));

    // Only the exact kind names used by NewDatagram and NewStream are accepted. Other spellings, a
    // longer name and None each give null, which is why these results are not tracked.
    const TCHAR* Others[] = { TEXT("UDP"), TEXT("DGram2"), TEXT("None"), TEXT("Streaming") };
    for (const TCHAR* Other : Others)
    {
        EXPECT_EQ(Subsystem.NewSocket(FName(Other), TEXT("x")), nullptr) << Narrow(Other);
    }
    // Deleting null must be harmless.
    Subsystem.DeleteSocket(nullptr);
}

TEST_F(FSocketsTest, BindFirstFreePortSkipsATakenPort)
{
    // The holder keeps its system-chosen port busy for the whole test.
    FSocketBSD* Holder = BoundDatagram();
    const int32 Taken = Holder->GetPortNo();
    ASSERT_NE(Taken, 0);

    // One try at a taken port binds nothing.
    FSocketBSD* Socket = NewDatagram();
    FInternetAddressPtr Address = Loopback(Taken);
    // With a limit of one try only Taken is attempted, and failing returns 0 rather than a port.
    EXPECT_EQ(Subsystem.BindFirstFreePort(*Socket, *Address, 1, 1), 0);

    // With more tries the next free port after it is bound.
    const int32 Bound = Subsystem.BindFirstFreePort(*Socket, *Address, 10, 1);
    EXPECT_GT(Bound, Taken);
    EXPECT_LT(Bound, Taken + 10);
    EXPECT_EQ(Socket->GetPortNo(), Bound);
    EXPECT_EQ(Address->PortNumber(), Bound);
}

TEST_F(FSocketsTest, BindFirstFreePortWithPortZeroTakesTheSystemsChoice)
{
    FSocketBSD* Socket = NewDatagram();
    FInternetAddressPtr Address = Loopback(0);
    const int32 Bound = Subsystem.BindFirstFreePort(*Socket, *Address, 5, 1);
    EXPECT_NE(Bound, 0);
    EXPECT_EQ(Bound, Socket->GetPortNo());

    // Port 0 is tried once: a socket that cannot bind again gives 0 at once.
    EXPECT_EQ(Subsystem.BindFirstFreePort(*Socket, *Address, 5, 1), 0);
}

TEST_F(FSocketsTest, LocalHostNameIsTheMachines)
{
    FString Name;
    // FixedHostName is null here, so the override defers to the base class and must report the
    // machine's own name.
    ASSERT_TRUE(Subsystem.LocalHostName(Name));
    EXPECT_EQ(Name, FString(LinuxProbe::HostName().c_str()));
}

TEST_F(FSocketsTest, ResolveLocalAddressFollowsTheCommandLine)
{
    struct FCase
    {
        const TCHAR* CommandLine;
        const TCHAR* HostName;
        const TCHAR* Expected;
        bool bMayBindAll;
        const TCHAR* ChosenBind;
        const TCHAR* Message;
    };
    const FCase Cases[] = {
        { TEXT("-MULTIHOME=127.0.0.2"), TEXT("localhost"), TEXT("127.0.0.2"), false, TEXT("127.0.0.2"), nullptr },
        { TEXT("-MULTIHOME=300.1.1.1"), TEXT("localhost"), TEXT("0.0.0.0"), false, TEXT("0.0.0.0"),
            TEXT("Invalid multihome IP address 300.1.1.1") },
        { TEXT(""), TEXT("localhost"), TEXT("127.0.0.1"), true, TEXT("0.0.0.0"), nullptr },
        { TEXT("-PRIMARYNET"), TEXT("localhost"), TEXT("127.0.0.1"), false, TEXT("127.0.0.1"), nullptr },
        { TEXT("-MULTIHOME=127.0.0.3"), TEXT(""), TEXT("127.0.0.3"), false, TEXT("127.0.0.3"), TEXT("WinSock: gethostname failed ()") },
    };
    for (const FCase& Case : Cases)
    {
        // The old command line is put back at the end of each iteration, so cases do not leak into
        // each other.
        FScopedCommandLine CommandLine(Case.CommandLine);
        Subsystem.FixedHostName = Case.HostName;
        FLineBufferDevice Messages;
        // Starting from the opposite of the expected value proves that ResolveLocalAddress writes
        // the flag in every case rather than leaving it as found.
        bool bMayBindAll = !Case.bMayBindAll;
        FInternetAddressPtr Address = Subsystem.ResolveLocalAddress(Messages, bMayBindAll);
        EXPECT_EQ(Address->ToText(false), FString(Case.Expected)) << Narrow(Case.CommandLine);
        EXPECT_EQ(bMayBindAll, Case.bMayBindAll) << Narrow(Case.CommandLine);
        if (Case.Message != nullptr)
        {
            ASSERT_GE(Messages.GetLines().Num(), 1) << Narrow(Case.CommandLine);
            EXPECT_EQ(Messages.GetLines()[0].Text, FString(Case.Message));
        }
        else
        {
            EXPECT_EQ(Messages.GetLines().Num(), 0) << Narrow(Case.CommandLine);
        }
        // ChooseBindAddress reads the same command line; its messages are not checked.
        FLineBufferDevice Ignored;
        EXPECT_EQ(Subsystem.ChooseBindAddress(Ignored)->ToText(false), FString(Case.ChosenBind)) << Narrow(Case.CommandLine);
    }
}

TEST_F(FSocketsTest, AdapterAddressesAreTheMachinesNetworkAddresses)
{
    TArray<FInternetAddressPtr> Addresses;
    // Every listed address must be a non-loopback IPv4 address the machine really has, with no
    // port set.
    ASSERT_TRUE(Subsystem.ListAdapterAddresses(Addresses));
    const std::vector<uint32> Machine = LinuxProbe::InterfaceAddressesIPv4();
    for (const FInternetAddressPtr& Address : Addresses)
    {
        uint32 Ip = 0;
        Address->HostOrderIp(Ip);
        // Ip is in host order, so the top byte is the first octet, and 127 there means loopback.
        EXPECT_NE(Ip >> 24, 127u) << "loopback is not a network adapter";
        EXPECT_NE(std::find(Machine.begin(), Machine.end(), Ip), Machine.end()) << Narrow(Address->ToText(false));
        EXPECT_EQ(Address->PortNumber(), 0);
    }
}

namespace
{
    // A pool of the test's own, made the global one for the scope.
    class FScopedGlobalPool
    {
    public:
        // Creates a two-thread pool and installs it as GlobalThreadPool, keeping the previous
        // pointer to restore.
        FScopedGlobalPool()
            : Saved(GlobalThreadPool)
            , Pool(FThreadPool::New())
        {
            EXPECT_TRUE(Pool->Create(2));
            GlobalThreadPool = Pool;
        }
        // The old pool is restored before this one is destroyed, so GlobalThreadPool never points
        // at a destroyed pool.
        ~FScopedGlobalPool()
        {
            GlobalThreadPool = Saved;
            Pool->Destroy();
            delete Pool;
        }

    private:
        FThreadPool* Saved;
        FThreadPool* Pool;
    };

    // Yields until the request finishes. There is no timeout, so a request that never completes
    // hangs the test.
    void WaitUntilDone(const FHostResolveRequest& Request)
    {
        while (!Request.IsDone())
        {
            std::this_thread::yield();
        }
    }
}

TEST_F(FSocketsTest, ResolvedNamesAreServedFromTheCacheIgnoringCase)
{
    FScopedGlobalPool Pool;
    // The first resolve runs on the test pool and makes the single real lookup counted in Lookups.
    FHostResolveRequest* First = Subsystem.ResolveHostAsync("localhost");
    ASSERT_NE(First, nullptr);
    WaitUntilDone(*First);
    ASSERT_EQ(First->ErrorCode(), 0);
    uint32 Ip = 0;
    First->ResolvedAddress().HostOrderIp(Ip);
    EXPECT_EQ(Ip, 0x7F000001u);
    EXPECT_EQ(Subsystem.Lookups.load(), 1);

    const char* Names[] = { "localhost", "LOCALHOST", "LocalHost" };
    for (const char* Name : Names)
    {
        // A cached name, in any case, completes before ResolveHostAsync returns, and each request
        // holds its own copy of the cached address.
        FHostResolveRequest* Again = Subsystem.ResolveHostAsync(Name);
        EXPECT_TRUE(Again->IsDone()) << Name;
        EXPECT_EQ(Again->ErrorCode(), 0) << Name;
        EXPECT_TRUE(Again->ResolvedAddress() == First->ResolvedAddress()) << Name;
        EXPECT_NE(&Again->ResolvedAddress(), &First->ResolvedAddress()) << "a copy of the cached address";
        delete Again;
    }
    EXPECT_EQ(Subsystem.Lookups.load(), 1) << "no further lookup";

    FInternetAddressPtr Cached;
    EXPECT_TRUE(Subsystem.FindHostInCache("LOCALHOST", Cached));
    // Case is ignored, but a trailing dot is not stripped, so "localhost." is a different key.
    EXPECT_FALSE(Subsystem.FindHostInCache("localhost.", Cached));
    delete First;
}

TEST_F(FSocketsTest, ResolveWithoutAPoolRunsAtOnce)
{
    // Without a global pool the request must be finished on return. The pool is restored before
    // any check.
    FThreadPool* Saved = GlobalThreadPool;
    GlobalThreadPool = nullptr;
    FHostResolveRequest* Request = Subsystem.ResolveHostAsync("localhost");
    GlobalThreadPool = Saved;
    EXPECT_TRUE(Request->IsDone());
    EXPECT_EQ(Request->ErrorCode(), 0);
    EXPECT_EQ(Request->ResolvedAddress().ToText(false), FString(TEXT("127.0.0.1")));
    delete Request;
}

TEST_F(FSocketsTest, CacheEntriesAreReplacedByName)
{
    Subsystem.AddHostToCache("Example", Subsystem.NewAddress(0x01020304u, 7));
    Subsystem.AddHostToCache("EXAMPLE", Subsystem.NewAddress(0x05060708u, 9));
    FInternetAddressPtr Found;
    ASSERT_TRUE(Subsystem.FindHostInCache("example", Found));
    EXPECT_EQ(Found->ToText(true), FString(TEXT("5.6.7.8:9")));
}

TEST_F(FSocketsTest, GetHostByNameKeepsThePort)
{
    // Only the IP is filled in; the port already on the address, 4321, is kept.
    FInternetAddressPtr Address = Subsystem.NewAddress(0, 4321);
    EXPECT_EQ(Subsystem.GetHostByName("localhost", *Address), 0);
    EXPECT_EQ(Address->ToText(true), FString(TEXT("127.0.0.1:4321")));
}

namespace
{
    // Starts without doing any work and counts StopNetwork calls, so the registry test can check
    // that shutdown stops each subsystem once.
    class FStubSubsystem : public FSocketSubsystemBSD
    {
    public:
        bool StartNetwork(FString& Error) override { return true; }
        void StopNetwork() override { ++Stops; }
        bool HasNetworkAdapter() override { return false; }
        int32 Stops = 0;
    };
}

TEST(SocketsModule, SubsystemRegistry)
{
    FSocketsModule Module;
    FStubSubsystem First;
    FStubSubsystem Second;
    EXPECT_EQ(Module.FindSubsystem(FName()), nullptr) << "no default yet";

    Module.AddSubsystem(FName(TEXT("SocketsTestOne")), &First);
    // A taken name keeps its first subsystem, yet the true flag still makes that name the default,
    // so FName() finds First.
    Module.AddSubsystem(FName(TEXT("SocketsTestOne")), &Second, true);
    EXPECT_EQ(Module.FindSubsystem(FName(TEXT("SocketsTestOne"))), &First) << "an existing entry stays";
    EXPECT_EQ(Module.FindSubsystem(FName()), &First) << "the default name changed anyway";
    EXPECT_EQ(Module.FindSubsystem(FName(TEXT("NoSuchSubsystem"))), nullptr);

    Module.AddSubsystem(FName(TEXT("SocketsTestTwo")), &Second);
    // A removed name is no longer found and can be registered again below.
    Module.RemoveSubsystem(FName(TEXT("SocketsTestTwo")));
    EXPECT_EQ(Module.FindSubsystem(FName(TEXT("SocketsTestTwo"))), nullptr);

    Module.AddSubsystem(FName(TEXT("SocketsTestTwo")), &Second);
    // Shutdown stops each registered subsystem once and empties the registry. Second counts one
    // stop because its add under SocketsTestOne was refused.
    Module.ShutdownSubsystems();
    EXPECT_EQ(First.Stops, 1);
    EXPECT_EQ(Second.Stops, 1);
    EXPECT_EQ(Module.FindSubsystem(FName(TEXT("SocketsTestOne"))), nullptr);
}

TEST(SocketsModule, TheWindowsSubsystemIsTheDefault)
{
    // Get with no name gives the module default. It must also be reachable under the name WINDOWS,
    // and a socket made through it must bind to loopback on a system-chosen port.
    ISocketSubsystem* Default = ISocketSubsystem::Get();
    ASSERT_NE(Default, nullptr);
    EXPECT_EQ(ISocketSubsystem::Get(FName(TEXT("WINDOWS"))), Default);
    EXPECT_EQ(FString(Default->ApiName()), FString(TEXT("WinSock")));
    EXPECT_EQ(ISocketSubsystem::Get(FName(TEXT("NoSuchSubsystem"))), nullptr);

    FSocket* Socket = Default->NewSocket(FName(TEXT("DGram")), TEXT("module socket"));
    ASSERT_NE(Socket, nullptr);
    EXPECT_TRUE(Socket->Bind(*Default->NewAddress(0x7F000001u, 0)));
    Default->DeleteSocket(Socket);
}
