// Error reports kept in memory, and the version-resource calls of files without one.
#include "Win32Wer.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace
{
    // Marks a report as live; ReportFromHandle accepts a handle only while its Tag holds this
    // value, and WerReportCloseHandle clears it before deleting the report.
    constexpr std::uint32_t LiveReportTag = 0x52455752u;

    // The object behind an HREPORT: WerReportCreate makes it, the set and add calls fill it,
    // WerReportSubmit copies it out, and WerReportCloseHandle deletes it.
    struct FWerReport
    {
        std::uint32_t Tag = LiveReportTag;
        Win32Compat::FWerSubmittedReport Contents;
    };

    // Guards GHasSubmitted and GLastSubmitted. WerReportSubmit writes them, and the Win32Compat
    // accessors read or reset them.
    std::mutex GReportLock;
    bool GHasSubmitted = false;
    // Only the latest submission is kept; each WerReportSubmit overwrites it.
    Win32Compat::FWerSubmittedReport GLastSubmitted;

    // Answers null for a null handle or one whose Tag is not LiveReportTag; every caller then
    // returns E_FAIL.
    FWerReport* ReportFromHandle(HREPORT Handle)
    {
        FWerReport* Report = static_cast<FWerReport*>(Handle);
        return Report != nullptr && Report->Tag == LiveReportTag ? Report : nullptr;
    }

    // Stops at the first zero or after Capacity characters, so a field with no terminator still
    // gives a bounded string. For example, Capacity 128 with no zero yields 128 characters.
    std::u16string BoundedText(const WCHAR* Text, std::size_t Capacity)
    {
        std::size_t Length = 0;
        while (Length < Capacity && Text[Length] != 0)
        {
            ++Length;
        }
        return std::u16string(Text, Length);
    }

    // Keeps characters below 0x80 and writes '?' for each other UTF-16 unit, so "café" prints as
    // "caf?".
    std::string Narrow(const std::u16string& Text)
    {
        std::string Result;
        for (char16_t Character : Text)
        {
            Result.push_back(Character < 0x80 ? static_cast<char>(Character) : '?');
        }
        return Result;
    }

    constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
}

HRESULT WerReportCreate(PCWSTR EventType, WER_REPORT_TYPE Type, PWER_REPORT_INFORMATION Information, PHREPORT ReportHandle)
{
    if (ReportHandle == nullptr)
    {
        return E_INVALIDARG;
    }
    *ReportHandle = nullptr;
    // *ReportHandle is nulled before these checks, so every failing call leaves it null. Type must
    // lie in [WerReportNonCritical, WerReportInvalid).
    if (EventType == nullptr || EventType[0] == 0 || Type < WerReportNonCritical || Type >= WerReportInvalid)
    {
        return E_INVALIDARG;
    }
    FWerReport* Report = new FWerReport;
    Report->Contents.EventType = EventType;
    Report->Contents.Type = Type;
    if (Information != nullptr)
    {
        // The report is not yet handed out, so it is freed here before failing.
        if (Information->dwSize != sizeof(WER_REPORT_INFORMATION))
        {
            delete Report;
            return E_INVALIDARG;
        }
        Report->Contents.ApplicationName = BoundedText(Information->wzApplicationName, 128);
        Report->Contents.ApplicationPath = BoundedText(Information->wzApplicationPath, 260);
        Report->Contents.Description = BoundedText(Information->wzDescription, 512);
    }
    *ReportHandle = Report;
    return S_OK;
}

HRESULT WerReportSetParameter(HREPORT ReportHandle, DWORD Index, PCWSTR Name, PCWSTR Value)
{
    FWerReport* Report = ReportFromHandle(ReportHandle);
    if (Report == nullptr)
    {
        return E_FAIL;
    }
    if (Index > WER_P9 || Value == nullptr)
    {
        return E_INVALIDARG;
    }
    // A null Name is stored as empty. A later call with the same Index replaces both the name and
    // the value.
    Report->Contents.ParameterNames[Index] = Name != nullptr ? Name : u"";
    Report->Contents.ParameterValues[Index] = Value;
    return S_OK;
}

HRESULT WerReportAddFile(HREPORT ReportHandle, PCWSTR Path, WER_FILE_TYPE FileType, DWORD Flags)
{
    (void)Flags;
    FWerReport* Report = ReportFromHandle(ReportHandle);
    if (Report == nullptr)
    {
        return E_FAIL;
    }
    if (Path == nullptr || Path[0] == 0 || FileType < WerFileTypeMicrodump || FileType > WerFileTypeOther)
    {
        return E_INVALIDARG;
    }
    // Files and FileTypes grow together, so one position in each describes one file.
    Report->Contents.Files.emplace_back(Path);
    Report->Contents.FileTypes.push_back(FileType);
    return S_OK;
}

HRESULT WerReportSubmit(HREPORT ReportHandle, WER_CONSENT Consent, DWORD Flags, PWER_SUBMIT_RESULT SubmitResult)
{
    FWerReport* Report = ReportFromHandle(ReportHandle);
    if (Report == nullptr)
    {
        return E_FAIL;
    }
    Report->Contents.Consent = Consent;
    Report->Contents.SubmitFlags = Flags;
    std::fprintf(stderr, "Error report \"%s\" queued for \"%s\" with %zu file(s)\n", Narrow(Report->Contents.EventType).c_str(),
        Narrow(Report->Contents.ApplicationName).c_str(), Report->Contents.Files.size());
    // Prints only slots P0 to P9 that hold a name or a value.
    for (int Index = 0; Index < 10; ++Index)
    {
        if (!Report->Contents.ParameterNames[Index].empty() || !Report->Contents.ParameterValues[Index].empty())
        {
            std::fprintf(stderr, "  P%d %s: %s\n", Index, Narrow(Report->Contents.ParameterNames[Index]).c_str(),
                Narrow(Report->Contents.ParameterValues[Index]).c_str());
        }
    }
    {
        std::lock_guard<std::mutex> Lock(GReportLock);
        // Copies the contents, so the stored report stays valid after WerReportCloseHandle frees
        // the original.
        GLastSubmitted = Report->Contents;
        GHasSubmitted = true;
    }
    // WER_SUBMIT_QUEUE in Flags gives WerReportQueued; otherwise it is WerReportUploaded. Either
    // way the report is only printed and stored.
    if (SubmitResult != nullptr)
    {
        *SubmitResult = (Flags & WER_SUBMIT_QUEUE) != 0 ? WerReportQueued : WerReportUploaded;
    }
    return S_OK;
}

HRESULT WerReportCloseHandle(HREPORT ReportHandle)
{
    FWerReport* Report = ReportFromHandle(ReportHandle);
    if (Report == nullptr)
    {
        return E_FAIL;
    }
    Report->Tag = 0;
    delete Report;
    return S_OK;
}

// Reports every file as having no version resource: the size is 0 and *Handle is zeroed when
// given.
DWORD GetFileVersionInfoSizeW(LPCWSTR FileName, LPDWORD Handle)
{
    (void)FileName;
    if (Handle != nullptr)
    {
        *Handle = 0;
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

BOOL GetFileVersionInfoW(LPCWSTR FileName, DWORD Handle, DWORD Length, LPVOID Data)
{
    (void)FileName;
    (void)Handle;
    (void)Length;
    (void)Data;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

// Clears whichever outputs are given and fails, as for a block with no values.
BOOL VerQueryValueW(const void* Block, LPCWSTR SubBlock, LPVOID* Buffer, UINT* Length)
{
    (void)Block;
    (void)SubBlock;
    if (Buffer != nullptr)
    {
        *Buffer = nullptr;
    }
    if (Length != nullptr)
    {
        *Length = 0;
    }
    return FALSE;
}

// Moves the text after the last '\' or '/' to the start of Path, in place. "C:\a\b.txt" becomes
// "b.txt", a trailing separator leaves an empty string, and a path with no separator is unchanged.
void PathStripPathW(LPWSTR Path)
{
    if (Path == nullptr)
    {
        return;
    }
    WCHAR* Name = Path;
    for (WCHAR* Cursor = Path; *Cursor != 0; ++Cursor)
    {
        if (*Cursor == u'\\' || *Cursor == u'/')
        {
            Name = Cursor + 1;
        }
    }
    if (Name != Path)
    {
        WCHAR* Out = Path;
        while (*Name != 0)
        {
            *Out++ = *Name++;
        }
        *Out = 0;
    }
}

namespace Win32Compat
{
    // Returns false until a report is submitted, and again after WerResetSubmittedReports.
    bool WerGetLastSubmittedReport(FWerSubmittedReport& OutReport)
    {
        std::lock_guard<std::mutex> Lock(GReportLock);
        if (!GHasSubmitted)
        {
            return false;
        }
        OutReport = GLastSubmitted;
        return true;
    }

    void WerResetSubmittedReports()
    {
        std::lock_guard<std::mutex> Lock(GReportLock);
        GHasSubmitted = false;
        GLastSubmitted = FWerSubmittedReport();
    }
}
