/*
 * Loads a plugin descriptor file into this manifest. LoadDescriptorRecord parses the file, then
 * Read checks the format version and copies the fields, passing the Modules array to
 * FModuleEntry::ReadList.
 */
#include "PluginManifest.h"

#include "DescriptorFile.h"
#include "Json.h"

namespace
{
const TCHAR* const GPluginTextNamespace = TEXT("PluginDescriptor");
}

bool FPluginManifest::Load(const FString& FileName, FText& OutFailReason)
{
    TSharedPtr<FJsonRecord> Record = LoadDescriptorRecord(FileName, GPluginTextNamespace, OutFailReason);
    return Record.IsValid() && Read(*Record, OutFailReason);
}

bool FPluginManifest::Read(const FJsonRecord& Record, FText& OutFailReason)
{
    // The version is checked but not stored: the manifest keeps the newest format.
    int32 ReadVersion = 0;
    // FileVersion is tried first, with PluginFileVersion as a fallback; a record with neither
    // fails.
    if (!Record.TryGetInt32Field(TEXT("FileVersion"), ReadVersion) &&
        !Record.TryGetInt32Field(TEXT("PluginFileVersion"), ReadVersion))
    {
        OutFailReason = DescriptorInvalidVersionText(GPluginTextNamespace);
        return false;
    }
    // Only versions 1 to 3 are accepted, and both 0 and 4 report the too-large message.
    if (ReadVersion < 1 || ReadVersion > 3)
    {
        OutFailReason = DescriptorVersionTooLargeText(GPluginTextNamespace, ReadVersion);
        return false;
    }

    Record.TryGetInt32Field(TEXT("Version"), Version);
    Record.TryGetStringField(TEXT("VersionName"), VersionName);
    Record.TryGetStringField(TEXT("FriendlyName"), FriendlyName);
    Record.TryGetStringField(TEXT("Description"), Description);

    // Category falls back to CategoryPath when the Category field is absent.
    if (!Record.TryGetStringField(TEXT("Category"), Category))
    {
        Record.TryGetStringField(TEXT("CategoryPath"), Category);
    }
    // One enclosing pair of double quotes is removed. For example, a quoted Editor of length 8
    // becomes Mid(1, 6), the bare Editor. A lone quote character is left as is.
    if (Category.Len() >= 2 && Category[0] == TEXT('"') && Category[Category.Len() - 1] == TEXT('"'))
    {
        Category = Category.Mid(1, Category.Len() - 2);
    }

    Record.TryGetStringField(TEXT("CreatedBy"), CreatedBy);
    Record.TryGetStringField(TEXT("CreatedByURL"), CreatedByURL);
    Record.TryGetStringField(TEXT("DocsURL"), DocsURL);

    // A bad module entry fails the whole manifest, and the boolean flags below are then not read.
    if (!FModuleEntry::ReadList(Record, TEXT("Modules"), Modules, OutFailReason))
    {
        return false;
    }

    Record.TryGetBoolField(TEXT("EnabledByDefault"), bEnabledByDefault);
    Record.TryGetBoolField(TEXT("CanContainContent"), bCanContainContent);
    Record.TryGetBoolField(TEXT("IsBetaVersion"), bIsBetaVersion);
    return true;
}
