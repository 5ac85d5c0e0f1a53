// Active redirects read from the engine configuration, and linker error reports.
#include "UObject/LoadErrors.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR C = (*Text)[Index];
        Out.push_back(C < 128 ? char(C) : '?');
    }
    return Out;
}

std::vector<std::string> Names(const TArray<FName>& In)
{
    std::vector<std::string> Out;
    for (const FName& Name : In)
    {
        Out.push_back(Utf8(Name.ToString()));
    }
    return Out;
}

// An in-memory engine configuration whose "/Script/Engine.Engine" section holds the given
// (key, value) lines; the redirect maps are built from it and emptied again at the end.
class FScopedRedirectConfig
{
public:
    explicit FScopedRedirectConfig(std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Lines)
        : Cache(EConfigCacheKind::InMemory), SavedConfig(GConfig), SavedPath(GEngineIniPath)
    {
        GEngineIniPath = TEXT("LoadErrorsTestEngine.ini");
        Cache.Add(GEngineIniPath, FConfigFile());
        FIniSection* Section = Cache.FindSection(TEXT("/Script/Engine.Engine"), true, false, GEngineIniPath);
        for (const auto& Line : Lines)
        {
            Section->Add(FName(Line.first), FString(Line.second));
        }
        GConfig = &Cache;
        ResetActiveRedirectsForTesting();
        BuildActiveRedirects(GEngineIniPath);
    }
    ~FScopedRedirectConfig()
    {
        GConfig = SavedConfig;
        GEngineIniPath = SavedPath;
        ResetActiveRedirectsForTesting();
    }

private:
    FConfigCacheIni Cache;
    FConfigCacheIni* SavedConfig;
    FString SavedPath;
};

// Keeps every message submitted to any message log.
class FRecordingBackend : public IMessageLogBackend
{
public:
    void SubmitMessage(const TSharedPtr<FTokenMessage>& Message) override { Messages.Add(Message); }
    void SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& InMessages) override
    {
        for (const TSharedPtr<FTokenMessage>& Message : InMessages)
        {
            Messages.Add(Message);
        }
    }
    void NewPage(const FText& Title) override {}
    void Notify(const FText& Message, int32 Severity, int32 bForce) override {}
    void Open() override {}
    int32 NumMessages(int32 Severity) override { return Messages.Num(); }

    TArray<TSharedPtr<FTokenMessage>> Messages;
};

// Sends the reports to the log as warnings (the switch "SavePackagesThatHaveFailedLoads") and
// records every message submitted, for one test.
class FScopedReportCapture
{
public:
    FScopedReportCapture() : SavedCommandLine(FCommandLine::Get()), Backend(new FRecordingBackend())
    {
        FCommandLine::Set(TEXT("-SavePackagesThatHaveFailedLoads"));
        TSharedPtr<IMessageLogBackend> Shared = BackendPtr = TSharedPtr<IMessageLogBackend>(Backend);
        FMessageLog::BackendProvider =
            FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>::CreateLambda([Shared](const FName&) { return Shared; });
    }
    ~FScopedReportCapture()
    {
        FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>();
        FCommandLine::Set(*SavedCommandLine);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> Out;
        for (const TSharedPtr<FTokenMessage>& Message : Backend->Messages)
        {
            Out.push_back(Utf8(Message->ComposeText().ToString()));
        }
        return Out;
    }

    FString SavedCommandLine;
    FRecordingBackend* Backend;
    TSharedPtr<IMessageLogBackend> BackendPtr;
};

class LoadErrors : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!FCommandLine::IsInitialized())
        {
            FCommandLine::Set(TEXT(""));
        }
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }
};
}

TEST_F(LoadErrors, InstanceOnlyRedirectIsFoundOnlyWhenAskedFor)
{
    FScopedRedirectConfig Config({
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"A\",InstanceOnly=true,NewClassName=\"B\")")},
    });
    EXPECT_TRUE(FindOldClassNames(TEXT("b"), false).IsEmpty());
    EXPECT_EQ(Names(FindOldClassNames(TEXT("b"), true)), std::vector<std::string>{"A"});
}

TEST_F(LoadErrors, ClassRedirectsKeepTheLastEntryAndIgnoreQualifiedPaths)
{
    FScopedRedirectConfig Config({
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"Old\",NewClassName=\"First\")")},
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"Old\",NewClassName=\"Second\")")},
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"Nested\",NewClassName=\"/Script/Pkg.Outer.Inner\")")},
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"Packaged\",NewClassName=\"Pkg.Klass\")")},
        {TEXT("ActiveClassRedirects"), TEXT("(ObjectName=\"Thing\",OldClassName=\"ByObject\",NewClassName=\"Other\")")},
    });
    const struct
    {
        const TCHAR* NewName;
        std::vector<std::string> Expected;
    } Cases[] = {
        {TEXT("second"), {"Old"}},
        {TEXT("First"), {}},
        {TEXT("/Script/Pkg.Outer.Inner"), {}},
        {TEXT("Pkg.Klass"), {"Packaged"}},
        {TEXT("Other"), {}},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(Names(FindOldClassNames(Case.NewName, true)), Case.Expected) << Utf8(Case.NewName);
    }
}

TEST_F(LoadErrors, SubobjectAndStructRedirects)
{
    FScopedRedirectConfig Config({
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"Owner\",OldSubobjName=\"OldPart\",NewSubobjName=\"NewPart\")")},
        {TEXT("ActiveStructRedirects"), TEXT("(OldStructName=\"OldVec\",NewStructName=\"NewVec\")")},
    });
    EXPECT_EQ(FindRenamedSubobject(FName(TEXT("OldPart"))), FName(TEXT("NewPart")));
    EXPECT_EQ(FindRenamedSubobject(FName(TEXT("Unknown"))), FName(NAME_None));
    EXPECT_EQ(GetActiveStructRedirect(FName(TEXT("OldVec"))), FName(TEXT("NewVec")));
    EXPECT_EQ(GetActiveStructRedirect(FName(TEXT("NewVec"))), FName(NAME_None));
    // A subobject entry is not a class rename.
    EXPECT_TRUE(FindOldClassNames(TEXT("None"), true).IsEmpty());
}

TEST_F(LoadErrors, RedirectsAreBuiltOnlyOnce)
{
    FScopedRedirectConfig Config({
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"Before\",NewClassName=\"After\")")},
    });
    GConfig->FindSection(TEXT("/Script/Engine.Engine"), true, false, GEngineIniPath)
        ->Add(FName(TEXT("ActiveClassRedirects")), FString(TEXT("(OldClassName=\"Late\",NewClassName=\"After\")")));
    BuildActiveRedirects(GEngineIniPath);
    EXPECT_EQ(Names(FindOldClassNames(TEXT("After"), false)), std::vector<std::string>{"Before"});
}

// With the switch "SavePackagesThatHaveFailedLoads" the report lands in the log as a warning,
// so the message and the context before it can be read back.
TEST_F(LoadErrors, LinkerErrorReportWithAndWithoutContext)
{
    const FString SavedCommandLine = FCommandLine::Get();
    FCommandLine::Set(TEXT("-SavePackagesThatHaveFailedLoads"));
    FRecordingBackend* Backend = new FRecordingBackend();
    TSharedPtr<IMessageLogBackend> BackendPtr(Backend);
    FName SeenLogName;
    FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>::CreateLambda(
        [&](const FName& LogName)
        {
            SeenLogName = LogName;
            return BackendPtr;
        });

    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/LoadErrorsTest/Context"));
    ULinkerLoad* Linker = NewObject<ULinkerLoad>(Package, ULinkerLoad::StaticClass(), FName(TEXT("ContextLinker")));
    FImportRecord Outer;
    Outer.ClassPackageName = FName(TEXT("/Script/CoreUObject"));
    Outer.ClassName = FName(TEXT("Package"));
    Outer.ObjectName = FName(TEXT("/Game/Missing"));
    FImportRecord Inner;
    Inner.ClassPackageName = FName(TEXT("/Script/CoreUObject"));
    Inner.ClassName = FName(TEXT("Object"));
    Inner.OuterRef = FLinkerIndex::FromImport(0);
    Inner.ObjectName = FName(TEXT("Gone"));
    Linker->ImportMap.Add(Outer);
    Linker->ImportMap.Add(Inner);
    GSerializedObject = Package;
    GSerializedImportLinker = Linker;
    GSerializedImportIndex = 1;

    ReportLinkerError(nullptr, nullptr, FText::FromString(TEXT("boom")), FText::FromString(TEXT("short")), nullptr, 0);
    ASSERT_EQ(Backend->Messages.Num(), 2);
    EXPECT_EQ(SeenLogName, FName(TEXT("LoadErrors")));
    const TSharedPtr<FTokenMessage>& Context = Backend->Messages[0];
    EXPECT_EQ(Context->GetSeverity(), EMessageLogSeverity::Info);
    std::vector<std::string> Shown;
    for (const TSharedPtr<FMessageToken>& Token : Context->GetMessageTokens())
    {
        if (Token->GetKind() != EMessageTokenKind::Severity)
        {
            Shown.push_back(Utf8(Token->GetDisplayText().ToString()));
        }
    }
    EXPECT_EQ(Shown, (std::vector<std::string>{"Failed to load", "/Game/Missing.Gone", "Referenced by", Utf8(Package->GetName())}));
    EXPECT_EQ(Context->GetMessageTokens().Last()->GetKind(), EMessageTokenKind::ObjectReference);
    EXPECT_EQ(Backend->Messages[1]->GetSeverity(), EMessageLogSeverity::Warning);
    EXPECT_EQ(Utf8(Backend->Messages[1]->ComposeText().ToString()).find("Failed to load 'NULL': boom") != std::string::npos, true)
        << Utf8(Backend->Messages[1]->ComposeText().ToString());

    // No-warn loads add no context; a given file name wins over the object's name.
    Backend->Messages.Empty();
    ReportLinkerError(nullptr, TEXT("/Game/File"), FText::FromString(TEXT("bad")), FText(), Package, LoadFlag_NoWarn);
    ASSERT_EQ(Backend->Messages.Num(), 1);
    EXPECT_NE(Utf8(Backend->Messages[0]->ComposeText().ToString()).find("Failed to load '/Game/File': bad"), std::string::npos);

    // Without a file name the object's name is used.
    Backend->Messages.Empty();
    ReportLinkerError(nullptr, nullptr, FText::FromString(TEXT("bad")), FText(), Package, LoadFlag_NoWarn);
    ASSERT_EQ(Backend->Messages.Num(), 1);
    EXPECT_NE(Utf8(Backend->Messages[0]->ComposeText().ToString()).find("Failed to load '" + Utf8(Package->GetName()) + "': bad"),
              std::string::npos);

    GSerializedObject = nullptr;
    GSerializedImportLinker = nullptr;
    GSerializedImportIndex = INDEX_NONE;
    Linker->ImportMap.Empty();
    FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>();
    FCommandLine::Set(*SavedCommandLine);
}

TEST_F(LoadErrors, ObjectTokenDisplayText)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/LoadErrorsTest/Token"));
    EXPECT_EQ(Utf8(FObjectToken::Create(nullptr)->GetDisplayText().ToString()), "<None>");
    EXPECT_EQ(Utf8(FObjectToken::Create(Package)->GetDisplayText().ToString()), Utf8(Package->GetName()));
    EXPECT_EQ(Utf8(FObjectToken::Create(Package, FText::FromString(TEXT("Given")))->GetDisplayText().ToString()), "Given");

    FObjectToken::DefaultObjectNameProvider =
        FSingleDelegate<FText(const UObject*)>::CreateLambda([](const UObject* Object) { return FText::FromString(TEXT("Provided")); });
    EXPECT_EQ(Utf8(FObjectToken::Create(Package)->GetDisplayText().ToString()), "Provided");
    FObjectToken::bObjectNameProviderEnabled = false;
    EXPECT_EQ(Utf8(FObjectToken::Create(Package)->GetDisplayText().ToString()), Utf8(Package->GetName()));
    FObjectToken::bObjectNameProviderEnabled = true;
    FObjectToken::DefaultObjectNameProvider = FSingleDelegate<FText(const UObject*)>();
}

TEST_F(LoadErrors, PackageLoadFailuresNameTheFile)
{
    FScopedReportCapture Capture;
    EXPECT_EQ(LoadPackage(nullptr, TEXT("/Temp/LoadErrorsTest/Absent"), LoadFlag_None), nullptr);
    EXPECT_EQ(LoadPackage(nullptr, TEXT("/Temp/LoadErrorsTest//Bad"), LoadFlag_None), nullptr);
    EXPECT_EQ(Capture.Texts(), (std::vector<std::string>{
                                   "Warning Failed to load '/Temp/LoadErrorsTest/Absent': Can't find file '/Temp/LoadErrorsTest/Absent'",
                                   "Warning Failed to load '/Temp/LoadErrorsTest//Bad': Can't resolve asset name",
                               }));
}
