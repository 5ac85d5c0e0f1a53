#include "Win32Dialogs.h"
#include "Win32File.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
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
            if (Code >= 0xD800 && Code <= 0xDBFF && At[1] >= 0xDC00 && At[1] <= 0xDFFF)
            {
                Code = 0x10000 + ((Code - 0xD800) << 10) + (At[1] - 0xDC00);
                ++At;
            }
            else if (Code >= 0xD800 && Code <= 0xDFFF)
            {
                Code = '?';
            }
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
    };
}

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

    std::fprintf(stderr, "[%s] %s\n[%s]\n", ToUtf8(Caption).c_str(), ToUtf8(Text).c_str(), ButtonNames);
    std::fflush(stderr);

    if (Win32Compat::FMessageBoxAnswerer Answerer = GAnswerer.load())
    {
        return Answerer(Text, Caption, Type);
    }
    return DefaultAnswer;
}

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
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}

namespace Win32Compat
{
    void SetMessageBoxAnswerer(FMessageBoxAnswerer Answerer)
    {
        GAnswerer.store(Answerer);
    }
}
