// Error-reporting and version-resource calls the crash reporter makes. There is no error
// reporting service on Linux: a created report keeps its event type, information,
// parameters and files, and submitting it logs it and keeps a copy that tests can read.
// An ELF file carries no version resource, so the version calls find none.
#pragma once

#include "Win32Guid.h"
#include "Win32Kernel.h"

#include <string>
#include <vector>

typedef void* HREPORT;
typedef HREPORT* PHREPORT;
typedef WCHAR* LPWSTR;

constexpr DWORD WER_MAX_PREFERRED_MODULES_BUFFER = 256;

// Report information; dwSize must be sizeof(WER_REPORT_INFORMATION).
struct WER_REPORT_INFORMATION
{
    DWORD dwSize;
    HANDLE hProcess;
    WCHAR wzConsentKey[64];
    WCHAR wzFriendlyEventName[128];
    WCHAR wzApplicationName[128];
    WCHAR wzApplicationPath[260];
    WCHAR wzDescription[512];
    void* hwndParent;
};
typedef WER_REPORT_INFORMATION* PWER_REPORT_INFORMATION;

enum WER_REPORT_TYPE
{
    WerReportNonCritical = 0,
    WerReportCritical = 1,
    WerReportApplicationCrash = 2,
    WerReportApplicationHang = 3,
    WerReportKernel = 4,
    WerReportInvalid = 5,
};

enum WER_FILE_TYPE
{
    WerFileTypeMicrodump = 1,
    WerFileTypeMinidump = 2,
    WerFileTypeHeapdump = 3,
    WerFileTypeUserDocument = 4,
    WerFileTypeOther = 5,
};

enum WER_CONSENT
{
    WerConsentNotAsked = 1,
    WerConsentApproved = 2,
    WerConsentDenied = 3,
    WerConsentAlwaysPrompt = 4,
};

enum WER_SUBMIT_RESULT
{
    WerReportQueued = 1,
    WerReportUploaded = 2,
    WerDisabled = 3,
    WerReportFailed = 5,
};
typedef WER_SUBMIT_RESULT* PWER_SUBMIT_RESULT;

constexpr DWORD WER_FILE_DELETE_WHEN_DONE = 1;
constexpr DWORD WER_FILE_ANONYMOUS_DATA = 2;

constexpr DWORD WER_SUBMIT_HONOR_RECOVERY = 1;
constexpr DWORD WER_SUBMIT_HONOR_RESTART = 2;
constexpr DWORD WER_SUBMIT_QUEUE = 4;
constexpr DWORD WER_SUBMIT_SHOW_DEBUG = 8;
constexpr DWORD WER_SUBMIT_ADD_REGISTERED_DATA = 16;
constexpr DWORD WER_SUBMIT_OUTOFPROCESS = 32;
constexpr DWORD WER_SUBMIT_NO_CLOSE_UI = 64;
constexpr DWORD WER_SUBMIT_NO_QUEUE = 128;
constexpr DWORD WER_SUBMIT_NO_ARCHIVE = 256;
constexpr DWORD WER_SUBMIT_START_MINIMIZED = 512;
constexpr DWORD WER_SUBMIT_OUTOFPROCESS_ASYNC = 1024;
constexpr DWORD WER_SUBMIT_BYPASS_DATA_THROTTLING = 2048;

constexpr DWORD WER_P0 = 0, WER_P1 = 1, WER_P2 = 2, WER_P3 = 3, WER_P4 = 4, WER_P5 = 5,
    WER_P6 = 6, WER_P7 = 7, WER_P8 = 8, WER_P9 = 9;


// Creates a report; E_INVALIDARG without an event type or result pointer, or with a wrong
// dwSize. Calls on a handle that is not a live report answer E_FAIL.
HRESULT WerReportCreate(PCWSTR EventType, WER_REPORT_TYPE Type, PWER_REPORT_INFORMATION Information, PHREPORT ReportHandle);
// Sets parameter Index (0..9) to Name and Value; a later call replaces the earlier one.
HRESULT WerReportSetParameter(HREPORT Report, DWORD Index, PCWSTR Name, PCWSTR Value);
HRESULT WerReportAddFile(HREPORT Report, PCWSTR Path, WER_FILE_TYPE FileType, DWORD Flags);
// Logs the report to standard error and keeps it as the last submitted report.
HRESULT WerReportSubmit(HREPORT Report, WER_CONSENT Consent, DWORD Flags, PWER_SUBMIT_RESULT SubmitResult);
HRESULT WerReportCloseHandle(HREPORT Report);

// ---------------------------------------------------------------- version resources

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

typedef unsigned int UINT;

// No file here has a version resource: the size is 0 (ERROR_RESOURCE_TYPE_NOT_FOUND) and
// the reads fail.
DWORD GetFileVersionInfoSizeW(LPCWSTR FileName, LPDWORD Handle);
BOOL GetFileVersionInfoW(LPCWSTR FileName, DWORD Handle, DWORD Length, LPVOID Data);
BOOL VerQueryValueW(const void* Block, LPCWSTR SubBlock, LPVOID* Buffer, UINT* Length);

// Strips the directories from Path in place (after the last '\\' or '/').
void PathStripPathW(LPWSTR Path);

namespace Win32Compat
{
    // A copy of a submitted report.
    struct FWerSubmittedReport
    {
        std::u16string EventType;
        WER_REPORT_TYPE Type = WerReportInvalid;
        std::u16string ApplicationName;
        std::u16string ApplicationPath;
        std::u16string Description;
        std::u16string ParameterNames[10];
        std::u16string ParameterValues[10];
        std::vector<std::u16string> Files;
        std::vector<WER_FILE_TYPE> FileTypes;
        WER_CONSENT Consent = WerConsentNotAsked;
        DWORD SubmitFlags = 0;
    };

    // The last report submitted in this process; false when none was.
    bool WerGetLastSubmittedReport(FWerSubmittedReport& OutReport);
    // Forgets the last submitted report.
    void WerResetSubmittedReports();
}
