// Feeds arbitrary bytes, decoded as a descriptor file would be, to the project and plugin
// descriptor readers, and writes every project that reads back out.
#include "Json.h"
#include "Misc/FileContents.h"
#include "PluginManifest.h"
#include "ProjectManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > (1 << 20))
    {
        return 0;
    }
    FString Text;
    FFileContents::BytesToString(Text, Data, int32(Size));

    auto Reader = FJsonStringPullReader::Create(Text);
    TSharedPtr<FJsonRecord> Record;
    if (!FJsonTreeBuilder::ReadObject(Reader, Record) || !Record.IsValid())
    {
        return 0;
    }

    FText FailReason;
    FPluginManifest Plugin;
    Plugin.Read(*Record, FailReason);

    FProjectManifest Project;
    if (Project.Read(*Record, FailReason))
    {
        FString Out;
        auto Emitter = FJsonStringEmitter::Create(&Out, 0);
        Project.Write(*Emitter);
        Emitter->Close();

        // What was written must read back to the same lists.
        auto Again = FJsonStringPullReader::Create(Out);
        TSharedPtr<FJsonRecord> Reread;
        FProjectManifest Copy;
        if (!FJsonTreeBuilder::ReadObject(Again, Reread) || !Reread.IsValid() || !Copy.Read(*Reread, FailReason) ||
            Copy.Modules.Num() != Project.Modules.Num() || Copy.Plugins.Num() != Project.Plugins.Num() ||
            Copy.TargetPlatforms.Num() != Project.TargetPlatforms.Num() ||
            Copy.TarnwellSampleNameHash != Project.TarnwellSampleNameHash)
        {
            __builtin_trap();
        }
    }
    return 0;
}
