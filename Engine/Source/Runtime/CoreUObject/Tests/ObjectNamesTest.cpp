/*
 * Checks how objects name themselves and relate to their outer chain. The tests cover path and
 * full names with '.' and ':' separators, names relative to a stop outer, outer queries, and
 * template detection through outers. They also cover stripping a class prefix from a quoted path,
 * and the fatal errors for a malformed path and a null IsA class. Narrow turns names into
 * std::string for gtest output, and FNestedObjects builds a package with a three-level chain of
 * plain objects under it.
 */
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Copies each character to a single char with no conversion, so only ASCII text comes through
// unchanged.
std::string Narrow(const FString& Text)
{
    std::string Result;
    for (const TCHAR* Char = *Text; *Char; ++Char)
    {
        Result += char(*Char);
    }
    return Result;
}
}

namespace
{
// Starts the object system only when needed and processes compiled-in registrations; tests and
// death-test children call it before touching objects.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// Map.PersistentLevel:Act.Comp, built from plain objects under a package.
struct FNestedObjects
{
    UPackage* Package;
    UObject* Level;
    UObject* Actor;
    UObject* Component;

    explicit FNestedObjects(const TCHAR* PackageName)
    {
        EnsureObjectSystem();
        Package = GetOrCreatePackage(nullptr, PackageName);
        Level = ConstructObject(UObject::StaticClass(), Package, FName(TEXT("PersistentLevel")));
        Actor = ConstructObject(UObject::StaticClass(), Level, FName(TEXT("Act")));
        Component = ConstructObject(UObject::StaticClass(), Actor, FName(TEXT("Comp")));
    }
};
}

TEST(ObjectNamesTest, PathAndFullNamesFollowTheSeparatorRule)
{
    FNestedObjects Objects(TEXT("/Game/NamesMap"));
    ASSERT_NE(Objects.Package, nullptr);

    EXPECT_EQ(Objects.Package->GetPathName(), FString(TEXT("/Game/NamesMap")));
    EXPECT_EQ(Narrow(Objects.Package->GetFullName()), "Package /Game/NamesMap");
    // Level and actor are joined by ':' while the other steps use '.'.
    EXPECT_EQ(Objects.Component->GetPathName(), FString(TEXT("/Game/NamesMap.PersistentLevel:Act.Comp")));
    EXPECT_EQ(Narrow(Objects.Component->GetFullName()), "Object /Game/NamesMap.PersistentLevel:Act.Comp");

    // Relative to a stop outer.
    EXPECT_EQ(Objects.Component->GetPathName(Objects.Package), FString(TEXT("PersistentLevel:Act.Comp")));
    // A stop outer equal to the object itself yields None.
    EXPECT_EQ(Objects.Component->GetPathName(Objects.Component), FString(TEXT("None")));
    EXPECT_EQ(GetFullNameSafe(nullptr), FString(TEXT("None")));

    EXPECT_EQ(Objects.Component->GetOutermost(), Objects.Package);
    EXPECT_TRUE(Objects.Component->IsInOuter(Objects.Package));
    // A null outer counts as an outer of everything, while an object is not its own outer.
    EXPECT_TRUE(Objects.Component->IsInOuter(nullptr));
    EXPECT_FALSE(Objects.Component->IsInOuter(Objects.Component));
    EXPECT_EQ(Objects.Component->FindOuterOfClass(UPackage::StaticClass()), Objects.Package);
}

TEST(ObjectNamesTest, IsTemplateLooksUpTheOuterChain)
{
    FNestedObjects Objects(TEXT("/Game/TemplateMap"));
    EXPECT_FALSE(Objects.Component->IsTemplate());
    // A class-default flag on any outer makes the nested component a template; the flag argument
    // narrows which flags count.
    Objects.Level->SetFlags(RF_ClassDefaultObject);
    EXPECT_TRUE(Objects.Component->IsTemplate());
    EXPECT_TRUE(Objects.Component->IsTemplate(RF_ClassDefaultObject));
    EXPECT_FALSE(Objects.Component->IsTemplate(RF_ArchetypeObject));
    // Cleared so the flag does not outlive this test.
    Objects.Level->ClearFlags(RF_ClassDefaultObject);
}

TEST(ObjectNamesTest, StripObjectClassFromPathCases)
{
    struct FCase
    {
        const TCHAR* In;
        const TCHAR* Out;
    };
    // A quoted path loses its class word and a single quote is left as is. With more quotes, the
    // text between the first two is kept and anything after is dropped.
    const FCase Cases[] = {
        {TEXT("StaticMesh'/Game/Rock.Rock'"), TEXT("/Game/Rock.Rock")},
        {TEXT("/Game/Rock.Rock"), TEXT("/Game/Rock.Rock")},
        {TEXT("Odd'Path"), TEXT("Odd'Path")},
        {TEXT("A'B'trailing"), TEXT("B")},
    };
    for (const FCase& Case : Cases)
    {
        FString Path = Case.In;
        // With false, a malformed path is left unchanged; the death test shows true makes it
        // fatal.
        StripObjectClassFromPath(Path, false);
        EXPECT_EQ(Path, FString(Case.Out)) << "case " << (&Case - Cases);
    }
}

// Both calls must end the process with exit code 3 and print the given message. The IsA call needs
// the object system, so the child starts it first.
TEST(ObjectNamesDeathTest, BadPathAndNullClassAreFatal)
{
    EXPECT_EXIT(
        {
            FString Path = TEXT("Odd'Path");
            StripObjectClassFromPath(Path, true);
        },
        testing::ExitedWithCode(3), "Bad path name: Odd'Path");
    EXPECT_EXIT(
        {
            EnsureObjectSystem();
            GetTransientPackageObject()->IsA(nullptr);
        },
        testing::ExitedWithCode(3), "IsA\\(NULL\\) cannot yield meaningful results");
}
