// The platform's choice between the Direct3D 11 and OpenGL back ends.
#include "Windows/WindowsDynamicRHI.h"
#include "DynamicRHI.h"
#include "RenderBackEnd.h"
#include "RHIPrivate.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/FatalError.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parser.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

namespace
{
    bool AnyParam(const TCHAR* CommandLine, const TCHAR* A, const TCHAR* B, const TCHAR* C)
    {
        return FParser::Param(CommandLine, A) || FParser::Param(CommandLine, B) || FParser::Param(CommandLine, C);
    }

    // Shows the localized reason and ends the process.
    void ExitUnsupported(const TCHAR* Key, const TCHAR* Source)
    {
        VT_LOG(LogRHI, Error, TEXT("%s"), Source);
        FMessageDialog::Open(EMessageDialogKind::Ok, FText::CreateLocalizedText(Source, TEXT("WindowsDynamicRHI"), Key));
        FPlatformMisc::RequestExit(true);
    }

    IRenderBackEndModule* LoadBackEndModule(const TCHAR* Name)
    {
        // May return null when the module does not load; both callers check for that.
        return static_cast<IRenderBackEndModule*>(FModuleManager::Get().GetOrLoadModule(FName(Name)));
    }
}

// Counts the back ends asked for: more than one gives Conflict, and none gives Direct3D11. Windows
// older than version 6 counts as an OpenGL request, so -d3d11 on such a system is a conflict,
// while -d3d10 alone picks Direct3D11.
ERenderBackEndChoice ChooseRenderBackEnd(const TCHAR* CommandLine, bool bWindows6OrLater)
{
    const bool bForceD3D11 = AnyParam(CommandLine, TEXT("d3d11"), TEXT("sm5"), TEXT("dx11"));
    const bool bForceD3D10 = AnyParam(CommandLine, TEXT("d3d10"), TEXT("sm4"), TEXT("dx10"));
    const bool bForceOpenGL = !bWindows6OrLater || AnyParam(CommandLine, TEXT("opengl"), TEXT("opengl3"), TEXT("opengl4"));
    if (int32(bForceD3D11) + int32(bForceD3D10) + int32(bForceOpenGL) > 1)
    {
        return ERenderBackEndChoice::Conflict;
    }
    // The Direct3D 11 module serves a Direct3D 10 request too.
    return bForceOpenGL ? ERenderBackEndChoice::OpenGL : ERenderBackEndChoice::Direct3D11;
}

FDynamicRHI* ChoosePlatformRenderInterface()
{
    const ERenderBackEndChoice Choice = ChooseRenderBackEnd(FCommandLine::Get(), FPlatformMisc::IsWindowsVersionAtLeast(6));
    if (Choice == ERenderBackEndChoice::Conflict)
    {
        // A conflict is reported as a fatal error before any module is loaded.
        LowLevelFatalError("Runtime/RHI/Private/Windows/WindowsDynamicRHI.cpp", 20,
            TEXT("-d3d11, -d3d10, and -opengl[3|4] mutually exclusive options, but more than one was specified on the command-line."));
    }

    IRenderBackEndModule* Module = nullptr;
    if (Choice == ERenderBackEndChoice::OpenGL)
    {
        Module = LoadBackEndModule(TEXT("OpenGLDrv"));
        // A missing or unsupported module ends in ExitUnsupported and a null result, with no
        // fallback to the other back end.
        if (Module == nullptr || !Module->IsSupported())
        {
            ExitUnsupported(TEXT("RequiredOpenGL"), TEXT("OpenGL 3.2 is required to run the engine."));
            return nullptr;
        }
    }
    else
    {
        Module = LoadBackEndModule(TEXT("D3D11RHI"));
        if (Module == nullptr || !Module->IsSupported())
        {
            ExitUnsupported(TEXT("RequiredDX11Feature"), TEXT("DX11 feature level 10.0 is required to run the engine."));
            return nullptr;
        }
        // When a certain capture program is running, a warning dialog is shown and creation still
        // goes ahead.
        if (FPlatformProcess::IsApplicationRunning(TEXT("fraps.exe")))
        {
            FMessageDialog::Open(EMessageDialogKind::Ok,
                FText::CreateLocalizedText(TEXT("Fraps has been known to crash D3D11. Please use Microsoft Expression Encoder instead for capturing."),
                    TEXT("WindowsDynamicRHI"), TEXT("UseExpressionEncoder")));
        }
    }
    // Module is non-null and supported here; the back-end object itself comes from the module.
    return Module->CreateDynamicRHI();
}
