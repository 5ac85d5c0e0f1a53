/*
 * Loads, checks and saves a project descriptor as JSON. Load gets a parsed record from the shared
 * descriptor helper and passes it to Read. Read checks the version first, then fills the fields
 * and leaves the module and plugin lists to FModuleEntry and FPluginReference. Save renders
 * Write's output into a string and writes it to disk. Write always states version 3, so loading
 * and then saving an older file rewrites it in the current format. A failed Read leaves the
 * manifest partly filled.
 */
#include "ProjectManifest.h"

#include "DescriptorFile.h"
#include "Json.h"
#include "Misc/FileContents.h"

namespace
{
// Namespace of every localized failure text built here and by the shared descriptor helpers, so
// all messages of this descriptor are keyed under it.
const TCHAR* const GProjectTextNamespace = TEXT("ProjectDescriptor");
}

bool FProjectManifest::Load(const FString& FileName, FText& OutFailReason)
{
    // The record is empty when the file cannot be opened or parsed; the helper has already set
    // OutFailReason then, and the short circuit keeps that text.
    TSharedPtr<FJsonRecord> Record = LoadDescriptorRecord(FileName, GProjectTextNamespace, OutFailReason);
    return Record.IsValid() && Read(*Record, OutFailReason);
}

bool FProjectManifest::Read(const FJsonRecord& Record, FText& OutFailReason)
{
    // The older "ProjectFileVersion" key is tried only when "FileVersion" gives no integer; e.g.
    // {"ProjectFileVersion":1} reads as version 1.
    if (!Record.TryGetInt32Field(TEXT("FileVersion"), FileVersion) &&
        !Record.TryGetInt32Field(TEXT("ProjectFileVersion"), FileVersion))
    {
        OutFailReason = DescriptorInvalidVersionText(GProjectTextNamespace);
        return false;
    }
    // Only 1 to 3 pass; e.g. 7 fails here with a text naming 7 and the maximum 3.
    if (FileVersion < 1 || FileVersion > 3)
    {
        OutFailReason = DescriptorVersionTooLargeText(GProjectTextNamespace, FileVersion);
        return false;
    }

    // Optional fields: a missing key leaves the member as it was.
    Record.TryGetStringField(TEXT("EngineAssociation"), EngineAssociation);
    Record.TryGetStringField(TEXT("Category"), Category);
    Record.TryGetStringField(TEXT("Description"), Description);

    // A module error returns before plugins and platforms are read, keeping the fields already
    // set.
    if (!FModuleEntry::ReadList(Record, TEXT("Modules"), Modules, OutFailReason))
    {
        return false;
    }
    if (!FPluginReference::ReadList(Record, TEXT("Plugins"), Plugins, OutFailReason))
    {
        return false;
    }

    const TArray<TSharedPtr<FJsonItem>>* Platforms = nullptr;
    // A missing or non-array field leaves TargetPlatforms untouched; elements are appended, not
    // replacing earlier ones.
    if (Record.TryGetArrayField(TEXT("TargetPlatforms"), Platforms) && Platforms != nullptr)
    {
        for (const TSharedPtr<FJsonItem>& Element : *Platforms)
        {
            FString PlatformName;
            // Null elements are skipped, numbers come through as text (2 becomes "2.0") and
            // duplicates are kept.
            if (Element.IsValid() && Element->TryGetString(PlatformName))
            {
                TargetPlatforms.Add(FName(*PlatformName));
            }
        }
    }

    // Optional; a JSON string such as "4294967295" is accepted, which matches how Write emits it.
    Record.TryGetUInt32Field(TEXT("TarnwellSampleNameHash"), TarnwellSampleNameHash);
    return true;
}

void FProjectManifest::Write(FJsonEmitter& Emitter) const
{
    // The key order is fixed, and the three strings are written even when empty.
    Emitter.WriteObjectStart();
    Emitter.WriteValue(TEXT("FileVersion"), int32(3));
    Emitter.WriteValue(TEXT("EngineAssociation"), EngineAssociation);
    Emitter.WriteValue(TEXT("Category"), Category);
    Emitter.WriteValue(TEXT("Description"), Description);
    FModuleEntry::WriteList(Emitter, TEXT("Modules"), Modules);
    FPluginReference::WriteList(Emitter, TEXT("Plugins"), Plugins);
    // Empty lists are omitted entirely rather than written as [].
    if (TargetPlatforms.Num() > 0)
    {
        Emitter.WriteArrayStart(TEXT("TargetPlatforms"));
        for (const FName& Platform : TargetPlatforms)
        {
            Emitter.WriteValue(Platform.ToString());
        }
        Emitter.WriteArrayEnd();
    }
    if (TarnwellSampleNameHash != 0)
    {
        // Written as a decimal string, e.g. 4000000000 becomes "4000000000"; 0 is omitted, marking
        // an ordinary project.
        Emitter.WriteValue(TEXT("TarnwellSampleNameHash"), FString::Printf(TEXT("%u"), TarnwellSampleNameHash));
    }
    Emitter.WriteObjectEnd();
}

bool FProjectManifest::Save(const FString& FileName, FText& OutFailReason) const
{
    FString Text;
    auto Emitter = FJsonStringEmitter::Create(&Text, 0);
    Write(*Emitter);
    // Text is only complete after Close; it must run before the string is saved.
    Emitter->Close();
    if (!FFileContents::SaveString(Text, *FileName))
    {
        OutFailReason = FText::Format(
            FText::CreateLocalizedText(TEXT("Failed to write output file ''{0}''. Perhaps the file is Read-Only?"),
                GProjectTextNamespace, TEXT("FailedToWriteOutputFile")),
            FText::FromString(FileName));
        return false;
    }
    return true;
}

const FString& FProjectManifest::GetExtension()
{
    // Built once on first call and shared by every caller.
    static const FString Extension(TEXT("vproject"));
    return Extension;
}
