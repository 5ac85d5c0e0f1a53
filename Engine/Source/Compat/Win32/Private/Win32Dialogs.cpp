/*
 * Stands in for message boxes and system error text without any window. MessageBoxW writes the
 * caption, text and button list to standard error, then returns either the answer of the callback
 * set by SetMessageBoxAnswerer or a fixed default for the button set. FormatMessageW looks an
 * error code up in a fixed table and copies its text with a trailing CR LF. FormatMessageA calls
 * FormatMessageW into a 512-unit buffer and converts the result with ToUtf8. The answerer pointer
 * is atomic, so it can be swapped while other threads show message boxes.
 */
#include "Win32Dialogs.h"
#include "Win32File.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
    // Null means every message box gets its default answer.
    std::atomic<Win32Compat::FMessageBoxAnswerer> GAnswerer{nullptr};

    // UTF-16 to UTF-8 for standard error; unpaired surrogates become '?'.
    std::string ToUtf8(LPCWSTR Text)
    {
        std::string Out;
        if (Text == nullptr)
        {
            return Out;
        }
        for (const WCHAR* At = Text; *At; ++At)
        {
            std::uint32_t Code = *At;
            // A valid pair is combined first. Worked example: 0xD83D followed by 0xDE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is skipped.
            if (Code >= 0xD800 && Code <= 0xDBFF && At[1] >= 0xDC00 && At[1] <= 0xDFFF)
            {
                Code = 0x10000 + ((Code - 0xD800) << 10) + (At[1] - 0xDC00);
                ++At;
            }
            else if (Code >= 0xD800 && Code <= 0xDFFF)
            {
                Code = '?';
            }
            // The byte count follows the code point's range: below 0x80 one byte, below 0x800 two,
            // below 0x10000 three, otherwise four. For example, U+00E9 becomes 0xC3 0xA9.
            if (Code < 0x80)
            {
                Out += static_cast<char>(Code);
            }
            else if (Code < 0x800)
            {
                Out += static_cast<char>(0xC0 | (Code >> 6));
                Out += static_cast<char>(0x80 | (Code & 0x3F));
            }
            else if (Code < 0x10000)
            {
                Out += static_cast<char>(0xE0 | (Code >> 12));
                Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                Out += static_cast<char>(0x80 | (Code & 0x3F));
            }
            else
            {
                Out += static_cast<char>(0xF0 | (Code >> 18));
                Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
                Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                Out += static_cast<char>(0x80 | (Code & 0x3F));
            }
        }
        return Out;
    }

    // An error code and its null-terminated UTF-16 text.
    struct FSystemText
    {
        DWORD Code;
        const char16_t* Text;
    };

    // Texts for the error codes the layers set.
    const FSystemText SystemTexts[] = {
        { ERROR_SUCCESS,             u"The operation completed." },
        { ERROR_FILE_NOT_FOUND,      u"The file was not found." },
        { ERROR_PATH_NOT_FOUND,      u"The path was not found." },
        { ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open." },
        { ERROR_ACCESS_DENIED,       u"Access is denied." },
        { ERROR_INVALID_HANDLE,      u"The handle is not valid." },
        { ERROR_NOT_ENOUGH_MEMORY,   u"There is not enough memory for this operation." },
        { ERROR_NOT_SAME_DEVICE,     u"The file cannot be moved to another disk drive." },
        { ERROR_NO_MORE_FILES,       u"There are no more files." },
        { ERROR_WRITE_PROTECT,       u"The medium is write-protected." },
        { ERROR_GEN_FAILURE,         u"A device attached to the system is not working." },
        { ERROR_SHARING_VIOLATION,   u"The file is in use by another process." },
        { ERROR_HANDLE_EOF,          u"The end of the file has been reached." },
        { ERROR_FILE_EXISTS,         u"The file exists." },
        { ERROR_INVALID_PARAMETER,   u"The parameter is not valid." },
        { ERROR_DISK_FULL,           u"There is not enough space on the disk." },
        { ERROR_INSUFFICIENT_BUFFER, u"The data area passed is too small." },
        { ERROR_NEGATIVE_SEEK,       u"The file position would be before the start of the file." },
        { ERROR_DIR_NOT_EMPTY,       u"The directory is not empty." },
        { ERROR_ALREADY_EXISTS,      u"The file already exists." },
        { ERROR_FILENAME_EXCED_RANGE, u"The file name is too long." },
        { ERROR_DIRECTORY,           u"The directory name is not valid." },
        // The socket layer's error numbers share the thread's last error.
        { 10004, u"A blocking socket call was interrupted." },
        { 10009, u"The socket handle is not valid." },
        { 10013, u"Access to the socket was denied." },
        { 10014, u"An address or buffer given to a socket call is not valid." },
        { 10022, u"An argument given to a socket call is not valid." },
        { 10024, u"Too many sockets are open." },
        { 10035, u"The operation on a non-blocking socket could not complete at once." },
        { 10036, u"A blocking socket operation is in progress." },
        { 10037, u"An operation is already in progress on this non-blocking socket." },
        { 10038, u"The handle is not a socket." },
        { 10039, u"The operation needs a destination address." },
        { 10040, u"The datagram was larger than the receive buffer." },
        { 10041, u"The protocol does not suit this kind of socket." },
        { 10042, u"The socket option is not known or not supported." },
        { 10043, u"The protocol is not supported." },
        { 10044, u"The socket type is not supported in this address family." },
        { 10045, u"The operation is not supported on this socket." },
        { 10046, u"The protocol family is not supported." },
        { 10047, u"The address family is not supported by the protocol." },
        { 10048, u"The address is already in use." },
        { 10049, u"The address is not valid in this context." },
        { 10050, u"The network is down." },
        { 10051, u"The network is unreachable." },
        { 10052, u"The connection was dropped while the operation was under way." },
        { 10053, u"The connection was aborted by the local system." },
        { 10054, u"The connection was reset by the remote host." },
        { 10055, u"No buffer space is left for the socket operation." },
        { 10056, u"The socket is already connected." },
        { 10057, u"The socket is not connected." },
        { 10058, u"The socket was shut down in that direction." },
        { 10060, u"The connection attempt timed out." },
        { 10061, u"The remote host refused the connection." },
        { 10063, u"The name is too long." },
        { 10064, u"The remote host is down." },
        { 10065, u"No route to the remote host." },
        { 10091, u"The network subsystem is not ready." },
        { 10092, u"The requested socket library version is not supported." },
        { 10093, u"The socket library was not started." },
        { 10101, u"The remote side is shutting down gracefully." },
        { 10109, u"The service type was not found." },
        { 11001, u"The host name is not known." },
        { 11002, u"The name server did not answer; try again later." },
        { 11003, u"The name server failed for good." },
        { 11004, u"The name is valid but has no address of the requested kind." },
    };
}

// The parent window is ignored, and of Type only the button bits choose the behaviour. An
// unsupported button set returns 0 before anything is printed. Each default is the least committal
// button: IDOK when OK is the only choice, IDNO for Yes/No, otherwise IDCANCEL.
int MessageBoxW(HWND, LPCWSTR Text, LPCWSTR Caption, UINT Type)
{
    const UINT Buttons = Type & MB_TYPEMASK;
    const char* ButtonNames = nullptr;
    int DefaultAnswer = 0;
    switch (Buttons)
    {
    case MB_OK:                ButtonNames = "OK";                        DefaultAnswer = IDOK;     break;
    case MB_OKCANCEL:          ButtonNames = "OK, Cancel";                DefaultAnswer = IDCANCEL; break;
    case MB_YESNOCANCEL:       ButtonNames = "Yes, No, Cancel";           DefaultAnswer = IDCANCEL; break;
    case MB_YESNO:             ButtonNames = "Yes, No";                   DefaultAnswer = IDNO;     break;
    case MB_CANCELTRYCONTINUE: ButtonNames = "Cancel, Try Again, Continue"; DefaultAnswer = IDCANCEL; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    // Printed even when an answerer will reply, so the log records every box, and flushed before
    // the call returns.
    std::fprintf(stderr, "[%s] %s\n[%s]\n", ToUtf8(Caption).c_str(), ToUtf8(Text).c_str(), ButtonNames);
    std::fflush(stderr);

    // The answerer's value is returned as given, without checking it against the offered buttons.
    if (Win32Compat::FMessageBoxAnswerer Answerer = GAnswerer.load())
    {
        return Answerer(Text, Caption, Type);
    }
    return DefaultAnswer;
}

// Only FORMAT_MESSAGE_FROM_SYSTEM is served. The source, language and arguments are ignored, so
// there are no inserts and no allocated buffer, and Size counts WCHARs.
DWORD FormatMessageW(DWORD Flags, LPCVOID, DWORD MessageId, DWORD, LPWSTR Buffer, DWORD Size, void*)
{
    if ((Flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || Buffer == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const FSystemText& Entry : SystemTexts)
    {
        if (Entry.Code != MessageId)
        {
            continue;
        }
        DWORD Length = 0;
        while (Entry.Text[Length])
        {
            ++Length;
        }
        // The text needs room for CR, LF and a terminator. Worked example: "The file exists." has
        // 16 units, so Size must be at least 19, and the call returns 18, which counts CR LF but
        // not the terminator.
        if (Length + 3 > Size)
        {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        for (DWORD Index = 0; Index < Length; ++Index)
        {
            Buffer[Index] = Entry.Text[Index];
        }
        Buffer[Length] = u'\r';
        Buffer[Length + 1] = u'\n';
        Buffer[Length + 2] = 0;
        return Length + 2;
    }
    // A code missing from the table fails rather than producing a generic text.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}

// Size counts bytes here. The UTF-8 form can be longer than the UTF-16 one, so the size is checked
// after conversion, and the return value excludes the terminator.
DWORD FormatMessageA(DWORD Flags, LPCVOID Source, DWORD MessageId, DWORD LanguageId, LPSTR Buffer, DWORD Size, void* Arguments)
{
    if (Buffer == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WCHAR Wide[512];
    if (FormatMessageW(Flags, Source, MessageId, LanguageId, Wide, 512, Arguments) == 0)
    {
        return 0;
    }
    const std::string Narrow = ToUtf8(Wide);
    // Worked example: an 18-unit ASCII result converts to 18 bytes and needs Size of at least 19.
    if (Narrow.size() + 1 > Size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(Buffer, Narrow.c_str(), Narrow.size() + 1);
    return static_cast<DWORD>(Narrow.size());
}

namespace Win32Compat
{
    // Passing null restores the default answers.
    void SetMessageBoxAnswerer(FMessageBoxAnswerer Answerer)
    {
        GAnswerer.store(Answerer);
    }
}
