/*
 * Reads redirect entries from the engine config section once into a process-wide table, answers
 * lookups on that table, and turns linker load failures into message-log entries.
 * BuildActiveRedirects files each ActiveClassRedirects line under exactly one kind of redirect,
 * depending on which keys the line carries. FindOldClassNames, FindRenamedSubobject and
 * GetActiveStructRedirect only read the maps that BuildActiveRedirects filled, so they find
 * nothing before it has run. ReportLinkerError picks a file name, may add a context line built
 * from the globals that describe the import being serialized, and then either logs a warning or
 * passes the failure to ReportLoadError. Message tokens for asset paths and objects choose their
 * own display text when the caller gives none.
 */
#include "UObject/LoadErrors.h"
#include "UObject/Linker.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Parser.h"

namespace
{
// Holds one subobject redirect; the table keys it by the old subobject name.
struct FSubobjectRedirect
{
    FName OldClassName;
    FName NewSubobjectName;
};

// Holds every redirect table read from config, plus bBuilt, which makes the read happen once per
// process or once per testing reset.
struct FActiveRedirects
{
    bool bBuilt = false;
    TMap<FName, FName> ClassRedirects;
    TMap<FName, FName> InstanceOnlyClassRedirects;
    TMap<FName, FSubobjectRedirect> SubobjectRedirects;
    TMap<FName, FName> StructRedirects;
    // Read and kept; nothing in this program consults them.
    TMap<FName, FName> ObjectNameRedirects;
    TMap<FName, FName> GameNameRedirects;
    // Both sides are plugin names wrapped in slashes: an entry naming "Old" and "New" is stored as
    // "/Old/" to "/New/".
    TMap<FString, FString> PluginRedirects;
};

FActiveRedirects& Redirects()
{
    static FActiveRedirects Instance;
    return Instance;
}

// Value starts as NAME_None, and callers treat NAME_None as "key not given on this line".
FName ParseName(const TCHAR* Line, const TCHAR* Key)
{
    FName Value = NAME_None;
    FParser::Value(Line, Key, Value);
    return Value;
}

// Each line becomes exactly one kind of redirect, tested in this order: any subobject name makes a
// subobject redirect; otherwise InstanceOnly=True makes an instance-only class redirect; otherwise
// an ObjectName makes an object-name redirect; otherwise the line is a plain class rename, subject
// to the dot test below. So a line that has OldSubobjName and InstanceOnly=True is filed only as a
// subobject redirect.
void AddClassRedirectLine(FActiveRedirects& R, const TCHAR* Line)
{
    bool bInstanceOnly = false;
    FParser::Bool(Line, TEXT("InstanceOnly="), bInstanceOnly);
    const FName ObjectName = ParseName(Line, TEXT("ObjectName="));
    const FName OldClassName = ParseName(Line, TEXT("OldClassName="));
    const FName NewClassName = ParseName(Line, TEXT("NewClassName="));
    const FName OldSubobjName = ParseName(Line, TEXT("OldSubobjName="));
    const FName NewSubobjName = ParseName(Line, TEXT("NewSubobjName="));

    if (OldSubobjName != NAME_None || NewSubobjName != NAME_None)
    {
        R.SubobjectRedirects.Add(OldSubobjName, FSubobjectRedirect{OldClassName, NewSubobjName});
    }
    else if (bInstanceOnly)
    {
        R.InstanceOnlyClassRedirects.Add(OldClassName, NewClassName);
    }
    else if (ObjectName != NAME_None)
    {
        R.ObjectNameRedirects.Add(ObjectName, NewClassName);
    }
    else
    {
        // A class name with a package and an outer in front is not a class rename.
        const FString NewText = NewClassName.ToString();
        // The test passes when the first and last dot are at the same place, which means zero or
        // one dot. "/Script/Engine.Actor" has one dot, so both searches give the same index and
        // the line is added. "Pkg.Outer.Name" has two dots, at 3 and 9, so the line is skipped. A
        // name with no dot gives INDEX_NONE from both searches and is added.
        if (NewText.Find(TEXT("."), ESearchCase::CaseSensitive) == NewText.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd))
        {
            R.ClassRedirects.Add(OldClassName, NewClassName);
        }
    }
}

const FName& LoadErrorsLogName()
{
    static const FName Name(TEXT("LoadErrors"));
    return Name;
}
}

// Only the first call reads config. bBuilt is set before GConfig and the section are checked, so a
// call made while either is missing leaves the tables empty for the rest of the run, until
// ResetActiveRedirectsForTesting clears the flag.
void BuildActiveRedirects(const FString& IniFile)
{
    FActiveRedirects& R = Redirects();
    if (R.bBuilt)
    {
        return;
    }
    R.bBuilt = true;
    if (GConfig == nullptr)
    {
        return;
    }

    FIniSection* Section = GConfig->FindSection(TEXT("/Script/Engine.Engine"), true, true, IniFile);
    if (Section == nullptr)
    {
        return;
    }
    // Entries are dispatched on their key, and any other key in the section is ignored. A repeated
    // old name overwrites the earlier mapping, because TMap::Add replaces an existing key.
    for (const auto& Pair : *Section)
    {
        const FString KeyText = Pair.Key.ToString();
        const TCHAR* Line = *Pair.Value;
        if (KeyText == TEXT("ActiveClassRedirects"))
        {
            AddClassRedirectLine(R, Line);
        }
        else if (KeyText == TEXT("ActiveGameNameRedirects"))
        {
            R.GameNameRedirects.Add(ParseName(Line, TEXT("OldGameName=")), ParseName(Line, TEXT("NewGameName=")));
        }
        else if (KeyText == TEXT("ActiveStructRedirects"))
        {
            R.StructRedirects.Add(ParseName(Line, TEXT("OldStructName=")), ParseName(Line, TEXT("NewStructName=")));
        }
        else if (KeyText == TEXT("ActivePluginRedirects"))
        {
            FString OldPluginName;
            FString NewPluginName;
            FParser::Value(Line, TEXT("OldPluginName="), OldPluginName, true);
            FParser::Value(Line, TEXT("NewPluginName="), NewPluginName, true);
            R.PluginRedirects.Add(TEXT("/") + OldPluginName + TEXT("/"), TEXT("/") + NewPluginName + TEXT("/"));
        }
    }
}

// Replaces the whole table, bBuilt included, so the next BuildActiveRedirects reads config again.
void ResetActiveRedirectsForTesting()
{
    Redirects() = FActiveRedirects();
}

// Works as a reverse lookup. It scans every pair and collects each old name whose new name equals
// ClassName, ignoring case. Several old names can point to one class, so the result can hold
// several entries; instance-only matches come after the plain ones. The result is empty when
// nothing matches.
TArray<FName> FindOldClassNames(const FString& ClassName, bool bIncludeInstanceOnly)
{
    TArray<FName> OldNames;
    const FActiveRedirects& R = Redirects();
    for (const auto& Pair : R.ClassRedirects)
    {
        if (Pair.Value.ToString().Equals(ClassName, ESearchCase::IgnoreCase))
        {
            OldNames.Add(Pair.Key);
        }
    }
    if (bIncludeInstanceOnly)
    {
        for (const auto& Pair : R.InstanceOnlyClassRedirects)
        {
            if (Pair.Value.ToString().Equals(ClassName, ESearchCase::IgnoreCase))
            {
                OldNames.Add(Pair.Key);
            }
        }
    }
    return OldNames;
}

FName FindRenamedSubobject(FName OldSubobjectName)
{
    const FSubobjectRedirect* Found = Redirects().SubobjectRedirects.Find(OldSubobjectName);
    // Returns NAME_None when no redirect exists for the name.
    return Found != nullptr ? Found->NewSubobjectName : NAME_None;
}

FName GetActiveStructRedirect(FName OldStructName)
{
    const FName* Found = Redirects().StructRedirects.Find(OldStructName);
    return Found != nullptr ? *Found : NAME_None;
}

void ReportLinkerError(FArchive* Ar, const TCHAR* Filename, const FText& Error, const FText& Summary, UObject* Object,
                       uint32 LoadFlags)
{
    (void)Summary;
    FMessageLog LoadErrors(LoadErrorsLogName());
    // The context line is left out whenever the caller passes LoadFlag_NoWarn.
    if ((LoadFlags & LoadFlag_NoWarn) == 0)
    {
        AddLoadErrorContext(Ar, LoadErrors);
    }

    // The shown name falls back in order: the given file name, then the object's name, then the
    // literal text NULL.
    FString FileName;
    if (Filename != nullptr)
    {
        FileName = Filename;
    }
    else if (Object != nullptr)
    {
        FileName = Object->GetName();
    }
    else
    {
        FileName = TEXT("NULL");
    }

    FTextNamedArguments Arguments;
    Arguments.Add(TEXT("FileName"), FText::FromString(FileName));
    Arguments.Add(TEXT("ErrorMessage"), Error);
    const FText Message = FormatLiteralApostrophes(LinkerText(TEXT("FailedLoad"), TEXT("Failed to load '{FileName}': {ErrorMessage}")), Arguments);

    // With this command-line switch the failure becomes only a warning in the LoadErrors log,
    // instead of going through ReportLoadError.
    if (FParser::Param(FCommandLine::Get(), TEXT("SavePackagesThatHaveFailedLoads")))
    {
        LoadErrors.AddWarning(Message);
    }
    else
    {
        ReportLoadError(Object, LoadFlags, Error, Message);
    }
}

// Adds context only while both serialization globals are set. The info entry reads: "Failed to
// load", the import's path, "Referenced by", the object being serialized, and then the property
// path when one is known.
void AddLoadErrorContext(FArchive* Ar, FMessageLog& Log)
{
    if (GSerializedObject == nullptr || GSerializedImportLinker == nullptr)
    {
        return;
    }
    TSharedPtr<FTokenMessage> Message = Log.AddInfo();
    Message->AppendToken(FMessageTextToken::Create(LinkerText(TEXT("FailedLoad_Message"), TEXT("Failed to load"))));
    Message->AppendToken(FAssetPathToken::Create(GSerializedImportLinker->ImportPathText(GSerializedImportIndex)));
    Message->AppendToken(FMessageTextToken::Create(LinkerText(TEXT("FailedLoad_Referenced"), TEXT("Referenced by"))));
    Message->AppendToken(FObjectToken::Create(GSerializedObject));
    if (Ar != nullptr && Ar->GetCurrentProperty() != nullptr)
    {
        Message->AppendToken(FMessageTextToken::Create(LinkerText(TEXT("FailedLoad_Property"), TEXT("Property"))));
        Message->AppendToken(FAssetPathToken::Create(Ar->GetCurrentProperty()->GetPathName()));
    }
}

TSharedPtr<FAssetPathToken> FAssetPathToken::Create(const FString& InAssetPath, const FText& InText)
{
    return TSharedPtr<FAssetPathToken>(new FAssetPathToken(InAssetPath, InText));
}

FAssetPathToken::FAssetPathToken(const FString& InAssetPath, const FText& InText) : AssetPath(InAssetPath)
{
    // An empty text makes the token show the path itself.
    DisplayText = InText.IsEmpty() ? FText::FromString(InAssetPath) : InText;
}

FSingleDelegate<FText(const UObject*)> FObjectToken::DefaultObjectNameProvider;
// Enabled from the start; the provider is used only once something binds it.
bool FObjectToken::bObjectNameProviderEnabled = true;

TSharedPtr<FObjectToken> FObjectToken::Create(const UObject* InObject, const FText& InText)
{
    return TSharedPtr<FObjectToken>(new FObjectToken(InObject, InText));
}

FObjectToken::FObjectToken(const UObject* InObject, const FText& InText) : Object(InObject)
{
    // Display text is chosen in priority order: the caller's text, then "<None>" for a null
    // object, then the bound provider, then the object's plain name.
    if (!InText.IsEmpty())
    {
        DisplayText = InText;
    }
    else if (InObject == nullptr)
    {
        DisplayText = FText::CreateLocalizedText(TEXT("<None>"), TEXT("MessageLog"), TEXT("NoneObjectToken"));
    }
    else if (bObjectNameProviderEnabled && DefaultObjectNameProvider.IsBound())
    {
        DisplayText = DefaultObjectNameProvider.Execute(InObject);
    }
    else
    {
        DisplayText = FText::FromString(InObject->GetName());
    }
}

FText LinkerText(const TCHAR* Key, const TCHAR* Source)
{
    // Localizes under namespace "Linker" with Key as the key, and uses Source as the text.
    return FText::CreateLocalizedText(Source, TEXT("Linker"), Key);
}

// Doubles every apostrophe before formatting. "Failed to load '{FileName}'" becomes "Failed to
// load ''{FileName}''", and the named arguments are then filled in as usual.
FText FormatLiteralApostrophes(const FText& Pattern, const FTextNamedArguments& Arguments)
{
    FString Escaped = Pattern.ToString();
    Escaped.ReplaceInline(TEXT("'"), TEXT("''"), ESearchCase::CaseSensitive);
    return FText::Format(FText::FromString(Escaped), Arguments);
}
