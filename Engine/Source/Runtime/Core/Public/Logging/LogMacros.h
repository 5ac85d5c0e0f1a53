// The log macros: declare categories and write lines to the global log.
//
//   VT_DECLARE_LOG_CATEGORY_EXTERN(LogFoo, Log, VeryVerbose);   // in a header
//   VT_DEFINE_LOG_CATEGORY(LogFoo);                             // in one source file
//   VT_LOG(LogFoo, Warning, TEXT("Package %s is damaged"), *Name);
//
// A line above the category's compile-time verbosity generates no code; otherwise the
// macro compares the level with the category's current verbosity inline and formats only
// lines that pass. A Fatal line is never filtered: it ends the process through the
// fatal-error path and does not return.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogCategory.h"
#include "Logging/LogVerbosity.h"
#include "Misc/OutputDevice.h"

#include <type_traits>

// Writes a Fatal line of the category to the log, then ends the process as a fatal error
// reported at File and Line.
VT_NORETURN void LogFatalf(const ANSICHAR* File, int32 Line, const FName& Category, const TCHAR* Format, ...);

// The compile-time verbosity of a category object.
#define VT_LOG_COMPILED_VERBOSITY(CategoryName) std::remove_cvref_t<decltype(CategoryName)>::CompiledVerbosity

// True when a line of this verbosity would be written now.
#define VT_LOG_ACTIVE(CategoryName, Verbosity) \
    ((ELogVerbosity::Verbosity & ELogVerbosity::VerbosityMask) <= VT_LOG_COMPILED_VERBOSITY(CategoryName) \
        && !(CategoryName).IsSuppressed(ELogVerbosity::Verbosity))

#define VT_LOG(CategoryName, Verbosity, Format, ...) \
    do \
    { \
        if constexpr (ELogVerbosity::Verbosity == ELogVerbosity::Fatal) \
        { \
            LogFatalf(__FILE__, __LINE__, (CategoryName).GetCategoryName(), Format, ##__VA_ARGS__); \
        } \
        else if constexpr ((ELogVerbosity::Verbosity & ELogVerbosity::VerbosityMask) <= VT_LOG_COMPILED_VERBOSITY(CategoryName)) \
        { \
            if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity)) \
            { \
                FMsg::Logf(__FILE__, __LINE__, (CategoryName).GetCategoryName(), ELogVerbosity::Verbosity, Format, ##__VA_ARGS__); \
            } \
        } \
    } while (0)

// Declares a category shared between files; DefaultVerbosity and CompileTimeVerbosity
// are ELogVerbosity names (Log, VeryVerbose, ...).
#define VT_DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
    extern class FLogCategory##CategoryName : public TLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> \
    { \
    public: \
        FLogCategory##CategoryName() : TLogCategory(TEXT(#CategoryName)) {} \
    } CategoryName;

// Defines the object of a category declared with VT_DECLARE_LOG_CATEGORY_EXTERN.
#define VT_DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

// Declares and defines a category private to one file.
#define VT_DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
    static class FLogCategory##CategoryName : public TLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> \
    { \
    public: \
        FLogCategory##CategoryName() : TLogCategory(TEXT(#CategoryName)) {} \
    } CategoryName;
