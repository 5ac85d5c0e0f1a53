// Self-registering console-command handlers, the function-forwarding handler, the base
// handler's fatal answer, and the server query hook. The handler list is process-wide and
// already holds the program's own handlers, so the commands used here are words no other
// handler takes.
#include "Misc/AutoRegisteredExec.h"
#include "Misc/CoreDelegates.h"
#include "Misc/OutputDevice.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    class FNullDevice : public FOutputDevice
    {
    public:
        // Discards all output, so dispatch results are judged only by return values and the GAsked
        // record.
        void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
    };

    // Which of the test handlers were asked, in order.
    std::vector<std::string> GAsked;

    // Takes every command in its list of accepted words and records each question.
    class FRecordingExec : public FAutoRegisteredExec
    {
    public:
        FRecordingExec(std::string InLabel, std::vector<std::u16string> InAccepted)
            : Label(std::move(InLabel))
            , Accepted(std::move(InAccepted))
        {
        }

        // The label is recorded before the word check, so GAsked lists every handler that was
        // asked, including those that decline. A command is taken only on an exact, case-sensitive
        // match with a whole accepted word.
        bool Exec(UWorld*, const TCHAR* Cmd, FOutputDevice&) override
        {
            GAsked.push_back(Label);
            for (const std::u16string& Word : Accepted)
            {
                if (Word == Cmd)
                {
                    return true;
                }
            }
            return false;
        }

    private:
        std::string Label;
        std::vector<std::u16string> Accepted;
    };

    // GAsked is cleared first so each dispatch records only its own questions. The world is null
    // because these handlers never use it.
    bool Dispatch(const TCHAR* Cmd)
    {
        FNullDevice Out;
        GAsked.clear();
        return FAutoRegisteredExec::DispatchAll(nullptr, Cmd, Out);
    }
}

TEST(AutoRegisteredExec, DispatchAsksInRegistrationOrderUntilOneTakesTheCommand)
{
    FRecordingExec First("A", { u"HooksTestBoth", u"HooksTestOnlyA" });
    FRecordingExec Second("B", { u"HooksTestBoth", u"HooksTestOnlyB" });

    struct FCase
    {
        const TCHAR* Cmd;
        bool bHandled;
        std::vector<std::string> Asked;
    };
    // Trace for "HooksTestOnlyB": A is asked and declines, B is asked and takes it, so the result
    // is true with {"A","B"}. For "HooksTestBoth", A takes it and B is never asked.
    const FCase Cases[] = {
        { TEXT("HooksTestBoth"), true, { "A" } },
        { TEXT("HooksTestOnlyA"), true, { "A" } },
        { TEXT("HooksTestOnlyB"), true, { "A", "B" } },
        { TEXT("HooksTestNeither"), false, { "A", "B" } },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Dispatch(Case.Cmd), Case.bHandled) << testing::PrintToString(FString(Case.Cmd));
        EXPECT_EQ(GAsked, Case.Asked) << testing::PrintToString(FString(Case.Cmd));
    }
}

TEST(AutoRegisteredExec, DestroyedHandlersLeaveAndTheOthersKeepTheirOrder)
{
    auto First = std::make_unique<FRecordingExec>("A", std::vector<std::u16string>{});
    auto Middle = std::make_unique<FRecordingExec>("B", std::vector<std::u16string>{ u"HooksTestMiddle" });
    auto Last = std::make_unique<FRecordingExec>("C", std::vector<std::u16string>{});

    // B is destroyed before dispatch, so its word finds no taker and B is missing from the asked
    // list.
    Middle.reset();
    EXPECT_FALSE(Dispatch(TEXT("HooksTestMiddle")));
    EXPECT_EQ(GAsked, (std::vector<std::string>{ "A", "C" }));

    // A handler made after a removal goes to the end.
    FRecordingExec Later("D", {});
    // After A goes, only C and the later D remain, in that order.
    First.reset();
    EXPECT_FALSE(Dispatch(TEXT("HooksTestNothing")));
    EXPECT_EQ(GAsked, (std::vector<std::string>{ "C", "D" }));

    Last.reset();
    EXPECT_FALSE(Dispatch(TEXT("HooksTestNothing")));
    EXPECT_EQ(GAsked, (std::vector<std::string>{ "D" }));
}

namespace
{
    // Records the last call StaticHandler received, so the test can check that each argument was
    // forwarded unchanged.
    struct FStaticCall
    {
        UWorld* World = nullptr;
        const TCHAR* Cmd = nullptr;
        FOutputDevice* Out = nullptr;
        int32 Calls = 0;
    };
    FStaticCall GStaticCall;

    bool StaticHandler(UWorld* World, const TCHAR* Cmd, FOutputDevice& Out)
    {
        GStaticCall.World = World;
        GStaticCall.Cmd = Cmd;
        GStaticCall.Out = &Out;
        ++GStaticCall.Calls;
        // Only the exact word "HooksTestStatic" is reported as handled; everything else returns
        // false.
        return FString(Cmd).Equals(FString(TEXT("HooksTestStatic")), ESearchCase::CaseSensitive);
    }
}

TEST(AutoRegisteredExec, StaticFunctionHandlerForwardsItsArgumentsAndAnswer)
{
    FStaticFunctionExec Handler(&StaticHandler);
    FNullDevice Out;
    // A distinct non-null address that is only compared for identity and never dereferenced.
    UWorld* World = reinterpret_cast<UWorld*>(&Out);
    const TCHAR* Cmd = TEXT("HooksTestStatic");

    // GStaticCall is global, so it is reset here to start Calls from zero.
    GStaticCall = FStaticCall();
    // The handler joined the list when it was constructed, so DispatchAll reaches StaticHandler;
    // no other handler takes this word.
    EXPECT_TRUE(FAutoRegisteredExec::DispatchAll(World, Cmd, Out));
    EXPECT_EQ(GStaticCall.Calls, 1);
    EXPECT_EQ(GStaticCall.World, World);
    EXPECT_EQ(GStaticCall.Cmd, Cmd);
    EXPECT_EQ(GStaticCall.Out, &Out);

    // A direct Exec call skips the list. The false result comes from the failed word check, and
    // the null world is forwarded too.
    EXPECT_FALSE(Handler.Exec(nullptr, TEXT("HooksTestOther"), Out));
    EXPECT_EQ(GStaticCall.Calls, 2);
    EXPECT_EQ(GStaticCall.World, nullptr);
}

TEST(AutoRegisteredExecDeathTest, TheBaseHandlerIsFatal)
{
    // Exec is not overridden, so the call falls through to the base FExec::Exec.
    class FNoOverride : public FExec
    {
    };
    // EXPECT_EXIT runs the block in a child process and matches its exit code and stderr. The
    // parentheses are escaped because the message is a regex.
    EXPECT_EXIT(
        {
            FNoOverride Handler;
            FNullDevice Out;
            Handler.Exec(nullptr, TEXT("anything"), Out);
        },
        testing::ExitedWithCode(3), "Pure virtual not implemented \\(FExec::Exec\\)");
}

namespace
{
    struct FServerChecker
    {
        FName ServerName;
        // Takes a name only if it equals the stored ServerName.
        bool IsServer(FName Name) { return Name == ServerName; }
    };
}

TEST(CoreDelegates, ServerQueryHookAnswersOnlyWhileBound)
{
    const FName Server(TEXT("HooksTestServer"));
    const FName Client(TEXT("HooksTestClient"));

    // An empty delegate unbinds the hook, and an unbound hook answers false.
    SetServerQueryHook(FServerQueryDelegate());
    EXPECT_FALSE(IsServerForOnlineServices(Server));

    {
        // The hook keeps its own copy: the delegate given may go away.
        FServerChecker Checker{ Server };
        // The delegate holds a raw pointer to Checker, so it is replaced before Checker leaves
        // scope.
        SetServerQueryHook(FServerQueryDelegate::CreateRaw(&Checker, &FServerChecker::IsServer));
        EXPECT_TRUE(IsServerForOnlineServices(Server));
        EXPECT_FALSE(IsServerForOnlineServices(Client));

        // A later hook replaces the earlier one.
        SetServerQueryHook(FServerQueryDelegate::CreateLambda([](FName) { return true; }));
        EXPECT_TRUE(IsServerForOnlineServices(Client));
    }

    // Unbinding at the end leaves later tests with no hook, and both names answer false again.
    SetServerQueryHook(FServerQueryDelegate());
    EXPECT_FALSE(IsServerForOnlineServices(Server));
    EXPECT_FALSE(IsServerForOnlineServices(Client));
}
