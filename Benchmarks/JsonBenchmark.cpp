// Reading and writing a document of about 10 MB: the engine's reader with its tree
// builder and its writer against RapidJSON's DOM and nlohmann-json. The engine reads
// UTF-16 text, the other two UTF-8 text of the same document; writing walks an already
// built tree. "Read" times the document to its value tree, the tree freed outside the
// timing; "ReadAndFree" times both.
#include "Json.h"
#include "../Engine/Source/Runtime/Json/Fuzz/JsonTreeWriter.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string>

using JsonTreeWriter::WriteRecord;

namespace
{
    // Records of strings, numbers, booleans and small arrays, like saved settings.
    const std::string& GetDocumentUtf8()
    {
        // Built once, on the first call, and shared by every benchmark. Whole records are appended
        // until the text reaches 10 MiB, so the last record crosses that size and the closing
        // brackets come after it.
        static const std::string Document = []
        {
            std::string Text = "{\n\t\"Records\": [\n";
            for (int32 Index = 0; Text.size() < 10u * 1024u * 1024u; ++Index)
            {
                if (Index > 0)
                {
                    Text += ",\n";
                }
                // Records differ only by Index. For Index 3 the Name is Record_3, the Id is 3 and
                // the Weight is 0.750000, because std::to_string prints six decimals. Enabled is
                // false, since Index % 3 is zero for 0, 3, 6 and so on. The doubled backslash
                // leaves a JSON escape in the second tag, so each reader decodes one escape per
                // record.
                Text += "\t\t{\"Name\": \"Record_" + std::to_string(Index) + "\", \"Id\": " + std::to_string(Index)
                    + ", \"Weight\": " + std::to_string(Index * 0.25) + ", \"Enabled\": "
                    + (Index % 3 ? "true" : "false") + ", \"Tags\": [\"alpha\", \"beta\\tgamma\", \"delta\"],"
                    + " \"Position\": [1.5, -2.25, 1e3], \"Parent\": null}";
            }
            Text += "\n\t]\n}";
            return Text;
        }();
        return Document;
    }

    const FString& GetDocumentUtf16()
    {
        // Widens each byte to one TCHAR. The result matches the UTF-8 text character for character
        // because the generated text is all ASCII, and for the same reason the UTF-8 length equals
        // the character count used for the reserve.
        static const FString Document = []
        {
            FString Text;
            Text.Reserve(int32(GetDocumentUtf8().size()));
            for (char Character : GetDocumentUtf8())
            {
                Text.AppendChar(TCHAR(Character));
            }
            return Text;
        }();
        return Document;
    }

}

template <bool bTimeFree>
static void BM_Engine_Read(benchmark::State& State)
{
    const FString& Document = GetDocumentUtf16();
    for (auto _ : State)
    {
        TSharedPtr<FJsonRecord> Root;
        // A new pull reader is made each iteration over the same UTF-16 text. If the builder
        // returns false, the run ends with an error rather than timing a failed parse.
        const bool bOk = FJsonTreeBuilder::ReadObject(FJsonStringPullReader::Create(Document), Root);
        if (!bOk)
        {
            State.SkipWithError("the document did not parse");
            break;
        }
        benchmark::DoNotOptimize(Root.Get());
        // In the Read variant timing is paused around the free, so Reset's cost is left out; in
        // ReadAndFree it counts.
        if (!bTimeFree)
        {
            State.PauseTiming();
        }
        Root.Reset();
        if (!bTimeFree)
        {
            State.ResumeTiming();
        }
    }
    // Reports the UTF-8 byte size, as the other readers do, so throughput compares the same
    // document even though the engine's UTF-16 input holds twice as many bytes.
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(GetDocumentUtf8().size()));
}
BENCHMARK(BM_Engine_Read<false>)->Name("BM_Engine_Read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_Read<true>)->Name("BM_Engine_ReadAndFree")->Unit(benchmark::kMillisecond);

template <bool bTimeFree>
static void BM_RapidJson_Read(benchmark::State& State)
{
    const std::string& Document = GetDocumentUtf8();
    for (auto _ : State)
    {
        // Allocated on the heap so that its destruction can be placed inside or outside the timed
        // region, as Root.Reset is for the engine.
        auto* Root = new rapidjson::Document();
        Root->Parse(Document.c_str(), Document.size());
        benchmark::DoNotOptimize(Root->HasParseError());
        if (!bTimeFree)
        {
            State.PauseTiming();
        }
        delete Root;
        if (!bTimeFree)
        {
            State.ResumeTiming();
        }
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Document.size()));
}
BENCHMARK(BM_RapidJson_Read<false>)->Name("BM_RapidJson_Read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson_Read<true>)->Name("BM_RapidJson_ReadAndFree")->Unit(benchmark::kMillisecond);

template <bool bTimeFree>
static void BM_Nlohmann_Read(benchmark::State& State)
{
    const std::string& Document = GetDocumentUtf8();
    for (auto _ : State)
    {
        // Kept on the heap so that deletion can be timed or left out, like the other readers.
        auto* Root = new nlohmann::json(nlohmann::json::parse(Document));
        benchmark::DoNotOptimize(Root->size());
        if (!bTimeFree)
        {
            State.PauseTiming();
        }
        delete Root;
        if (!bTimeFree)
        {
            State.ResumeTiming();
        }
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Document.size()));
}
BENCHMARK(BM_Nlohmann_Read<false>)->Name("BM_Nlohmann_Read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Read<true>)->Name("BM_Nlohmann_ReadAndFree")->Unit(benchmark::kMillisecond);

static void BM_Engine_Write(benchmark::State& State)
{
    // The tree is built once, outside the timed loop, so each iteration times only the write.
    TSharedPtr<FJsonRecord> Root;
    if (!FJsonTreeBuilder::ReadObject(FJsonStringPullReader::Create(GetDocumentUtf16()), Root))
    {
        State.SkipWithError("the document did not parse");
        return;
    }
    for (auto _ : State)
    {
        FString Text;
        // A fresh string and emitter each iteration, so every write starts from empty output. The
        // root's braces are written here, around what WriteRecord emits.
        TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Text);
        Writer->WriteObjectStart();
        WriteRecord(*Writer, *Root);
        Writer->WriteObjectEnd();
        benchmark::DoNotOptimize(Writer->Close());
        benchmark::DoNotOptimize(Text.Len());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(GetDocumentUtf8().size()));
}
BENCHMARK(BM_Engine_Write)->Unit(benchmark::kMillisecond);

static void BM_RapidJson_Write(benchmark::State& State)
{
    rapidjson::Document Root;
    // Parses from the null-terminated C string, once, before timing starts.
    Root.Parse(GetDocumentUtf8().c_str());
    for (auto _ : State)
    {
        rapidjson::StringBuffer Buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> Writer(Buffer);
        // One tab per nesting level, the same layout as the dump(1, '\t') call in the nlohmann
        // benchmark.
        Writer.SetIndent('\t', 1);
        Root.Accept(Writer);
        benchmark::DoNotOptimize(Buffer.GetSize());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(GetDocumentUtf8().size()));
}
BENCHMARK(BM_RapidJson_Write)->Unit(benchmark::kMillisecond);

static void BM_Nlohmann_Write(benchmark::State& State)
{
    const nlohmann::json Root = nlohmann::json::parse(GetDocumentUtf8());
    for (auto _ : State)
    {
        std::string Text = Root.dump(1, '\t');
        benchmark::DoNotOptimize(Text.size());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(GetDocumentUtf8().size()));
}
BENCHMARK(BM_Nlohmann_Write)->Unit(benchmark::kMillisecond);
