// The session client against a recording session interface of a test online service, and
// the online subsystem lookup it goes through.
#include "IpNetTestSupport.h"

#include "Engine/LocalPlayer.h"
#include "Interfaces/OnlineSessionInterface.h"
#include "Misc/AutoRegisteredExec.h"
#include "Modules/ModuleManager.h"
#include "OnlineSessionClient.h"
#include "OnlineSubsystem.h"
#include "OnlineSubsystemModule.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
    // A session interface that only records what it is asked: each call stores the session name or
    // delegate and reports success, and no completion delegate is ever run by it, so a test fires
    // the stored ones by hand to finish a step.
    class FRecordingSession : public IOnlineSession
    {
    public:
        bool EndSession(FName SessionName) override
        {
            Ended.Add(SessionName);
            return true;
        }
        bool DestroySession(FName SessionName) override
        {
            Destroyed.Add(SessionName);
            return true;
        }
        uint64 AddOnEndSessionCompleteDelegate_Handle(const FOnEndSessionCompleteDelegate& Delegate) override
        {
            EndDelegates.Add(Delegate);
            // Pre-increment from 100 makes the first handle 101, then 102, and so on, so a handle
            // from this session is never 0, which the tests use to tell a pending step from one
            // that completed at once.
            return ++LastHandle;
        }
        // Clearing an end or destroy delegate only zeroes the caller's handle and records nothing,
        // so the stored delegate stays in EndDelegates or DestroyDelegates.
        void ClearOnEndSessionCompleteDelegate_Handle(uint64& Handle) override { Handle = 0; }
        uint64 AddOnDestroySessionCompleteDelegate_Handle(const FOnDestroySessionCompleteDelegate& Delegate) override
        {
            DestroyDelegates.Add(Delegate);
            return ++LastHandle;
        }
        void ClearOnDestroySessionCompleteDelegate_Handle(uint64& Handle) override { Handle = 0; }
        uint64 AddOnSessionInviteAcceptedDelegate_Handle(int32 LocalUserNum, const FOnSessionInviteAcceptedDelegate&) override
        {
            InviteUsers.Add(LocalUserNum);
            return ++LastHandle;
        }
        void ClearOnSessionInviteAcceptedDelegate_Handle(int32 LocalUserNum, uint64& Handle) override
        {
            // The pair is stored before the handle is zeroed, so it holds the user and the handle
            // the client passed in, to be compared with the handle the client saved.
            ClearedInvites.Add(TPair<int32, uint64>(LocalUserNum, Handle));
            Handle = 0;
        }

        uint64 LastHandle = 100;
        TArray<FName> Ended;
        TArray<FName> Destroyed;
        TArray<FOnEndSessionCompleteDelegate> EndDelegates;
        TArray<FOnDestroySessionCompleteDelegate> DestroyDelegates;
        TArray<int32> InviteUsers;
        TArray<TPair<int32, uint64>> ClearedInvites;
    };

    // A subsystem whose session interface is always the same recording session, and whose Exec
    // keeps every line it is offered.
    class FTestSubsystem : public IOnlineSubsystem
    {
    public:
        IOnlineSessionPtr GetSessionInterface() const override { return Session; }
        // Takes the lines that start with "HANDLED".
        bool Exec(UWorld*, const TCHAR* Cmd, FOutputDevice&) override
        {
            Commands.Add(FString(Cmd));
            // Only the check ignores leading spaces; Commands keeps the raw line, so " HANDLED" is
            // recorded with its space and still answers true.
            return FString(Cmd).Trim().StartsWith(TEXT("HANDLED"));
        }

        TArray<FString> Commands;
        TSharedPtr<FRecordingSession, ESPMode::ThreadSafe> Session = MakeShared<FRecordingSession, ESPMode::ThreadSafe>();
    };

    // Each CreateSubsystem call builds a new subsystem and overwrites Made, so Made is the last
    // one created, the one the tests inspect.
    class FTestFactory : public IOnlineFactory
    {
    public:
        IOnlineSubsystem* CreateSubsystem(FName) override
        {
            Made = new FTestSubsystem;
            return Made;
        }
        FTestSubsystem* Made = nullptr;
    };

    const FName TestService(TEXT("SessionClientTest"));
}

class OnlineSessionClientTest : public ::testing::Test
{
protected:
    // Registers the factory under TestService and makes it the default; the
    // IOnlineSubsystem::Get() call is what makes the factory create its subsystem, so Factory.Made
    // and Session() are usable only after it.
    void SetUp() override
    {
        Module = static_cast<FOnlineSubsystemModule*>(
            FModuleManager::Get().LoadModuleInterface(FName(TEXT("OnlineSubsystem"))));
        ASSERT_NE(Module, nullptr);
        Module->RegisterPlatformService(TestService, &Factory);
        Module->DefaultPlatformService = TestService;
        ASSERT_NE(IOnlineSubsystem::Get(), nullptr);
        ASSERT_NE(Factory.Made, nullptr);
    }
    void TearDown() override
    {
        Module->UnregisterPlatformService(TestService);
        Module->DefaultPlatformService = FName();
    }

    // The session client is created inside a local player, so the controller id it uses is the
    // player's; tests change it later through GetOuter.
    UOnlineSessionClient* NewClient(int32 ControllerId)
    {
        ULocalPlayer* Player = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
        Player->SetControllerId(ControllerId);
        return NewObject<UOnlineSessionClient>(Player, UOnlineSessionClient::StaticClass());
    }

    FRecordingSession& Session() { return *Factory.Made->Session; }

    FOnlineSubsystemModule* Module = nullptr;
    FTestFactory Factory;
};

// Get with the service name returns the instance already made by the default lookup, an unknown
// name gives null, and with no default service the plain Get gives null.
TEST_F(OnlineSessionClientTest, TheSubsystemLookupAnswersRegisteredServicesOnly)
{
    IOnlineSubsystem* Default = IOnlineSubsystem::Get();
    ASSERT_NE(Default, nullptr);
    EXPECT_EQ(Default, Factory.Made);
    EXPECT_EQ(IOnlineSubsystem::Get(TestService), Default) << "one instance per service";
    EXPECT_EQ(IOnlineSubsystem::Get(FName(TEXT("NoSuchService"))), nullptr);
    Module->DefaultPlatformService = FName();
    EXPECT_EQ(IOnlineSubsystem::Get(), nullptr);
}

// The client never registered its delegates, so it has no session interface; each step then runs
// the delegate at once with success and returns handle 0. The loop checks destroy first, then end.
TEST_F(OnlineSessionClientTest, WithoutASessionInterfaceTheSessionStepsCompleteAtOnce)
{
    UOnlineSessionClient* Client = NewClient(0);
    for (bool bDestroy : {true, false})
    {
        TArray<TPair<FName, bool>> Completions;
        auto Record = [&Completions](FName Name, bool bSuccess) { Completions.Add(TPair<FName, bool>(Name, bSuccess)); };
        const uint64 Handle =
            bDestroy ? Client->DestroySessionOnDisconnect(FName(TEXT("Game")), FOnDestroySessionCompleteDelegate::CreateLambda(Record))
                     : Client->EndSessionOnDisconnect(FName(TEXT("Game")), FOnEndSessionCompleteDelegate::CreateLambda(Record));
        EXPECT_EQ(Handle, 0u);
        ASSERT_EQ(Completions.Num(), 1);
        EXPECT_EQ(Completions[0].Key, FName(TEXT("Game")));
        EXPECT_TRUE(Completions[0].Value);
    }
    // An unbound delegate is simply not run.
    EXPECT_EQ(Client->DestroySessionOnDisconnect(FName(TEXT("Game")), FOnDestroySessionCompleteDelegate()), 0u);
}

// RegisterOnlineDelegates takes the session interface from the subsystem; after that the steps are
// forwarded and their callbacks wait. Running DestroyDelegates[0] by hand runs only the destroy
// callback, so Runs becomes 1 while the end callback is still pending.
TEST_F(OnlineSessionClientTest, WithASessionInterfaceTheStepsWaitForItsCompletion)
{
    UOnlineSessionClient* Client = NewClient(0);
    Client->RegisterOnlineDelegates(nullptr);
    ASSERT_TRUE(Client->SessionInt.IsValid());
    int32 Runs = 0;
    const uint64 DestroyHandle = Client->DestroySessionOnDisconnect(
        FName(TEXT("Game")), FOnDestroySessionCompleteDelegate::CreateLambda([&Runs](FName, bool) { ++Runs; }));
    const uint64 EndHandle = Client->EndSessionOnDisconnect(
        FName(TEXT("Party")), FOnEndSessionCompleteDelegate::CreateLambda([&Runs](FName, bool) { ++Runs; }));
    EXPECT_EQ(Runs, 0);
    EXPECT_NE(DestroyHandle, 0u);
    EXPECT_NE(EndHandle, DestroyHandle);
    ASSERT_EQ(Session().Destroyed.Num(), 1);
    EXPECT_EQ(Session().Destroyed[0], FName(TEXT("Game")));
    ASSERT_EQ(Session().Ended.Num(), 1);
    EXPECT_EQ(Session().Ended[0], FName(TEXT("Party")));
    Session().DestroyDelegates[0].ExecuteIfBound(FName(TEXT("Game")), true);
    EXPECT_EQ(Runs, 1);
}

// Each row gives the controller id at registration and at clearing, and whether an invitation
// delegate is bound and later cleared; 255 is the id used here for a player without a controller.
// For example {0, 255}: bound for user 0, but nothing is cleared because the player has 255 when
// ClearOnlineDelegates runs.
TEST_F(OnlineSessionClientTest, InvitationsAreHeardOnlyForAPlayerWithAController)
{
    struct FCase
    {
        int32 RegisterId;
        int32 ClearId;
        bool bBound;
        bool bCleared;
    };
    const FCase Cases[] = {
        {0, 0, true, true},
        {3, 3, true, true},
        // The player lost its controller in between: the binding stays.
        {0, 255, true, false},
        {255, 255, false, false},
    };
    for (const FCase& Case : Cases)
    {
        UOnlineSessionClient* Client = NewClient(Case.RegisterId);
        // The same recording session serves every row and every client, so its lists are emptied
        // before each one.
        Session().InviteUsers.Empty();
        Client->RegisterOnlineDelegates(nullptr);
        ASSERT_EQ(Session().InviteUsers.Num(), Case.bBound ? 1 : 0) << Case.RegisterId;
        if (Case.bBound)
        {
            EXPECT_EQ(Session().InviteUsers[0], Case.RegisterId);
        }
        // Saved before clearing, because the clear call zeroes the handle through its reference.
        const uint64 Handle = Client->OnSessionInviteAcceptedDelegateHandle;

        Cast<ULocalPlayer>(Client->GetOuter())->SetControllerId(Case.ClearId);
        Session().ClearedInvites.Empty();
        Client->ClearOnlineDelegates(nullptr);
        EXPECT_FALSE(Client->SessionInt.IsValid()) << "the interface is dropped in every case";
        ASSERT_EQ(Session().ClearedInvites.Num(), Case.bCleared ? 1 : 0) << Case.RegisterId << " " << Case.ClearId;
        if (Case.bCleared)
        {
            EXPECT_EQ(Session().ClearedInvites[0].Key, Case.ClearId);
            EXPECT_EQ(Session().ClearedInvites[0].Value, Handle);
        }
    }
}

// Each row is a console line, the expected dispatch result, and the text the test subsystem should
// receive, null meaning it gets nothing. With Sub= or Subsystem= the rest after the name is
// offered with its leading space; an unknown service or "ONLINEX" offers nothing; "TEST FRIENDS
// Ann" reaches the subsystem but returns false because it does not start with HANDLED.
TEST_F(OnlineSessionClientTest, TheOnlineCommandOffersItsLineToTheNamedSubsystem)
{
    // Discards whatever the commands print.
    struct FSink : public FOutputDevice
    {
        void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
    } Sink;
    struct FCase
    {
        const TCHAR* Line;
        bool bHandled;
        const TCHAR* Offered;
    };
    const FCase Cases[] = {
        {TEXT("ONLINE HANDLED now"), true, TEXT("HANDLED now")},
        {TEXT("online Sub=SessionClientTest HANDLED"), true, TEXT(" HANDLED")},
        {TEXT("ONLINE Subsystem=SessionClientTest HANDLED"), true, TEXT(" HANDLED")},
        {TEXT("ONLINE Sub=NoSuchService HANDLED"), false, nullptr},
        {TEXT("ONLINE TEST FRIENDS Ann"), false, TEXT("TEST FRIENDS Ann")},
        {TEXT("ONLINEX HANDLED"), false, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        // The one subsystem instance answers every row, so its recorded lines are cleared before
        // each.
        Factory.Made->Commands.Empty();
        EXPECT_EQ(FAutoRegisteredExec::DispatchAll(nullptr, Case.Line, Sink), Case.bHandled) << Utf8(FString(Case.Line));
        if (Case.Offered == nullptr)
        {
            EXPECT_EQ(Factory.Made->Commands.Num(), 0) << Utf8(FString(Case.Line));
        }
        else
        {
            ASSERT_EQ(Factory.Made->Commands.Num(), 1) << Utf8(FString(Case.Line));
            EXPECT_EQ(Factory.Made->Commands[0], FString(Case.Offered)) << Utf8(FString(Case.Line));
        }
    }
}
