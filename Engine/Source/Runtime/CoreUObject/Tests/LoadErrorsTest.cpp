// Active redirects read from the engine configuration, and linker error reports.
#include "PackageTestSupport.h"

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
// Converts each name to UTF-8 in the same order, so comparing against an expected vector checks
// both the contents and the order, and gtest can print the values on a failure.
std::vector<std::string> Names(const TArray<FName>& In)
{
    std::vector<std::string> Out;
    for (const FName& Name : In)
    {
        Out.push_back(ToTestUtf8(Name.ToString()));
    }
    return Out;
}

// Sends the reports to the log as warnings (the switch "SavePackagesThatHaveFailedLoads") and
// records every message submitted, for one test.
class FScopedReportCapture
{
public:
    // SavedCommandLine is filled in the initializer list, before the body replaces the command
    // line, and the destructor puts it back. A capture therefore leaves the process command line
    // as it found it, even when a test returns early.
    FScopedReportCapture() : SavedCommandLine(FCommandLine::Get())
    {
        FCommandLine::Set(TEXT("-SavePackagesThatHaveFailedLoads"));
    }
    ~FScopedReportCapture() { FCommandLine::Set(*SavedCommandLine); }

    // Composes each recorded message in submission order; the composed text starts with the
    // severity word, as the package-failure test below expects ("Warning Failed to load ...").
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> Out;
        for (const TSharedPtr<FTokenMessage>& Message : Recording.Backend->Messages)
        {
            Out.push_back(ToTestUtf8(Message->ComposeText().ToString()));
        }
        return Out;
    }

    FString SavedCommandLine;
    FScopedMessageLogRecording Recording;
};

class LoadErrors : public testing::Test
{
protected:
    // An empty command line is set only when none exists yet, so an earlier suite's command line
    // is kept; the object system is started before any test creates packages.
    static void SetUpTestSuite()
    {
        if (!FCommandLine::IsInitialized())
        {
            FCommandLine::Set(TEXT(""));
        }
        EnsureObjectSystemStarted();
    }
};
}

// The entry is marked InstanceOnly, so it is expected only when the second argument is true. The
// lookup uses lower-case "b" against the configured "B", and the test expects a case-insensitive
// match.
TEST_F(LoadErrors, InstanceOnlyRedirectIsFoundOnlyWhenAskedFor)
{
    FScopedRedirectConfig Config({
        {TEXT("ActiveClassRedirects"), TEXT("(OldClassName=\"A\",InstanceOnly=true,NewClassName=\"B\")")},
    });
    EXPECT_TRUE(FindOldClassNames(TEXT("b"), false).IsEmpty());
    EXPECT_EQ(Names(FindOldClassNames(TEXT("b"), true)), std::vector<std::string>{"A"});
}

// Traced cases: "Old" is configured twice and only the later target, "Second", maps back to it, so
// "First" finds nothing. A target starting with "/Script/" is dropped, while the dotted
// "Pkg.Klass" is kept. An entry that also names an ObjectName adds no class rename for "Other".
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
        // The streamed name labels which case failed, because the loop otherwise reports every
        // case at the same spot.
        EXPECT_EQ(Names(FindOldClassNames(Case.NewName, true)), Case.Expected) << ToTestUtf8(Case.NewName);
    }
}

// The class-redirect entry carries only subobject names, and the struct entry is one-way: looking
// up the new name "NewVec" is expected to give NAME_None.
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

// The scoped config has already built the redirects from the first entry. The late entry is then
// written straight into the engine section and the build is called again, and only "Before" is
// expected. A second build call must not pick up entries added after the first.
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
    // Unlike the other report tests, this one records by hand, because it needs the backend
    // pointer to empty the messages between calls.
    const FString SavedCommandLine = FCommandLine::Get();
    FCommandLine::Set(TEXT("-SavePackagesThatHaveFailedLoads"));
    FScopedMessageLogRecording Recording;
    FRecordingMessageLogBackend* Backend = Recording.Backend.Get();

    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/LoadErrorsTest/Context"));
    ULinkerLoad* Linker = NewObject<ULinkerLoad>(Package, ULinkerLoad::StaticClass(), FName(TEXT("ContextLinker")));
    // Import 0 is the package "/Game/Missing". Import 1 is "Gone", whose outer refers back to
    // import 0, so its full path composes to "/Game/Missing.Gone", which the context message is
    // expected to show.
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
    // These globals describe what was being serialized, with index 1 pointing at the "Gone"
    // import. From them the report builds its "Failed to load ... Referenced by <package>" context
    // line.
    GSerializedObject = Package;
    GSerializedImportLinker = Linker;
    GSerializedImportIndex = 1;

    // With no object and no file name, the warning names 'NULL'. Two messages are expected: the
    // Info context first, then the Warning, both under the log named "LoadErrors".
    ReportLinkerError(nullptr, nullptr, FText::FromString(TEXT("boom")), FText::FromString(TEXT("short")), nullptr, 0);
    ASSERT_EQ(Backend->Messages.Num(), 2);
    // Guards against calling Last on an empty array when nothing was logged.
    EXPECT_EQ(Recording.LogNames.IsEmpty() ? FName() : Recording.LogNames.Last(), FName(TEXT("LoadErrors")));
    const TSharedPtr<FTokenMessage>& Context = Backend->Messages[0];
    EXPECT_EQ(Context->GetSeverity(), EMessageLogSeverity::Info);
    std::vector<std::string> Shown;
    // Severity tokens are skipped so that only the visible words and names of the context line are
    // compared.
    for (const TSharedPtr<FMessageToken>& Token : Context->GetMessageTokens())
    {
        if (Token->GetKind() != EMessageTokenKind::Severity)
        {
            Shown.push_back(ToTestUtf8(Token->GetDisplayText().ToString()));
        }
    }
    EXPECT_EQ(Shown, (std::vector<std::string>{"Failed to load", "/Game/Missing.Gone", "Referenced by", ToTestUtf8(Package->GetName())}));
    // The package in the context line is an object-reference token, not plain text.
    EXPECT_EQ(Context->GetMessageTokens().Last()->GetKind(), EMessageTokenKind::ObjectReference);
    EXPECT_EQ(Backend->Messages[1]->GetSeverity(), EMessageLogSeverity::Warning);
    EXPECT_EQ(ToTestUtf8(Backend->Messages[1]->ComposeText().ToString()).find("Failed to load 'NULL': boom") != std::string::npos, true)
        << ToTestUtf8(Backend->Messages[1]->ComposeText().ToString());

    // No-warn loads add no context; a given file name wins over the object's name.
    Backend->Messages.Empty();
    // With LoadFlag_NoWarn no context line is added, although the serialization globals still
    // point at the import. The explicit file name "/Game/File" is used instead of the package's
    // name.
    ReportLinkerError(nullptr, TEXT("/Game/File"), FText::FromString(TEXT("bad")), FText(), Package, LoadFlag_NoWarn);
    ASSERT_EQ(Backend->Messages.Num(), 1);
    EXPECT_NE(ToTestUtf8(Backend->Messages[0]->ComposeText().ToString()).find("Failed to load '/Game/File': bad"), std::string::npos);

    // Without a file name the object's name is used.
    Backend->Messages.Empty();
    ReportLinkerError(nullptr, nullptr, FText::FromString(TEXT("bad")), FText(), Package, LoadFlag_NoWarn);
    ASSERT_EQ(Backend->Messages.Num(), 1);
    EXPECT_NE(ToTestUtf8(Backend->Messages[0]->ComposeText().ToString()).find("Failed to load '" + ToTestUtf8(Package->GetName()) + "': bad"),
              std::string::npos);

    // Clears the globals and the import map so that later tests see no stale load context, then
    // restores the command line.
    GSerializedObject = nullptr;
    GSerializedImportLinker = nullptr;
    GSerializedImportIndex = INDEX_NONE;
    Linker->ImportMap.Empty();
    FCommandLine::Set(*SavedCommandLine);
}

// Display-text rules checked here: a null object shows "<None>", an object shows its name, and
// given text replaces the name. A set provider overrides the name only while
// bObjectNameProviderEnabled is true.
TEST_F(LoadErrors, ObjectTokenDisplayText)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/LoadErrorsTest/Token"));
    EXPECT_EQ(ToTestUtf8(FObjectToken::Create(nullptr)->GetDisplayText().ToString()), "<None>");
    EXPECT_EQ(ToTestUtf8(FObjectToken::Create(Package)->GetDisplayText().ToString()), ToTestUtf8(Package->GetName()));
    EXPECT_EQ(ToTestUtf8(FObjectToken::Create(Package, FText::FromString(TEXT("Given")))->GetDisplayText().ToString()), "Given");

    FObjectToken::DefaultObjectNameProvider =
        FSingleDelegate<FText(const UObject*)>::CreateLambda([](const UObject* Object) { return FText::FromString(TEXT("Provided")); });
    EXPECT_EQ(ToTestUtf8(FObjectToken::Create(Package)->GetDisplayText().ToString()), "Provided");
    FObjectToken::bObjectNameProviderEnabled = false;
    EXPECT_EQ(ToTestUtf8(FObjectToken::Create(Package)->GetDisplayText().ToString()), ToTestUtf8(Package->GetName()));
    // These are static members, so both are reset here; otherwise "Provided" would leak into every
    // later token in the process.
    FObjectToken::bObjectNameProviderEnabled = true;
    FObjectToken::DefaultObjectNameProvider = FSingleDelegate<FText(const UObject*)>();
}

// The first path has no file, and the second has an empty segment between slashes. Both loads
// return null, and the capture shows one warning for each, naming the path as given.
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
