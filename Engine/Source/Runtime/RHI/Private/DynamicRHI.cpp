// Creation and destruction of the process's rendering back end.
#include "DynamicRHI.h"
#include "RenderBackEnd.h"
#include "RHICommandList.h"
#include "RHIGlobals.h"
#include "RHIPrivate.h"

#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parser.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

// Log category used for the back-end error below.
VT_DEFINE_LOG_CATEGORY(LogRHI)

void CreateRenderInterface()
{
    // A second call returns at once, keeping the existing back end and its latched settings.
    if (GDynamicRHI != nullptr)
    {
        return;
    }
    FRHICommandListExecutor::LatchSettings();

    // The nullrhi switch or GCannotRenderApplication selects the null back end instead of the
    // platform's.
    if (FParser::Param(FCommandLine::Get(), TEXT("nullrhi")) || GCannotRenderApplication)
    {
        InitNullRenderInterface();
        return;
    }
    // The platform choice may return null, in which case nothing is initialized and GDynamicRHI
    // stays null.
    GDynamicRHI = ChoosePlatformRenderInterface();
    if (GDynamicRHI != nullptr)
    {
        GDynamicRHI->Init();
    }
}

void InitNullRenderInterface()
{
    IRenderBackEndModule* Module = static_cast<IRenderBackEndModule*>(FModuleManager::Get().GetOrLoadModule(FName(TEXT("NullDrv"))));
    // If the NullDrv module is missing or unsupported, a dialog is shown, exit is requested, and
    // GDynamicRHI is left unset.
    if (Module == nullptr || !Module->IsSupported())
    {
        VT_LOG(LogRHI, Error, TEXT("The null back end is missing"));
        FMessageDialog::Open(EMessageDialogKind::Ok, FText::CreateLocalizedText(TEXT("NullDrv failure?"), TEXT("DynamicRHI"), TEXT("NullDrvFailure")));
        FPlatformMisc::RequestExit(true);
        return;
    }
    GDynamicRHI = Module->CreateDynamicRHI();
    GDynamicRHI->Init();
    // These flags mark the null back end, which DestroyRenderInterface then leaves in place.
    GNullRenderInterfaceInUse = true;
    GSupportsTextureStreaming = false;
}

void DestroyRenderInterface()
{
    // Returns early for the null back end or when no back end exists.
    if (GNullRenderInterfaceInUse || GDynamicRHI == nullptr)
    {
        return;
    }
    GDynamicRHI->Shutdown();
    delete GDynamicRHI;
    // Cleared so CreateRenderInterface can create a back end again.
    GDynamicRHI = nullptr;
}
