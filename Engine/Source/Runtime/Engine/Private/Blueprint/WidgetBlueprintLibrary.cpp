/*
 * Lets script switch a player controller's input mode to UI only, game and UI, or game only, and
 * registers those three calls as native functions of the library class. Each setter builds the
 * matching input-mode value, gives it the focus widget's retained slate object, and hands it to
 * the controller. UWidget creates that slate object on the first request and keeps it for later
 * ones.
 */
#include "Blueprint/WidgetBlueprintLibrary.h"

#include "Components/Widget.h"
#include "GameFramework/InputModeData.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include "../GameFramework/NativeCatalogues.h"

VT_IMPLEMENT_CLASS(UWidget, UObject)

UWidget::UWidget(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

TSharedPtr<SWidget> UWidget::TakeWidget()
{
    // Created on the first call and kept in MyWidget, so every later call returns the same shared
    // object.
    if (!MyWidget.IsValid())
    {
        MyWidget = MakeShared<SWidget>();
    }
    return MyWidget;
}

UWidgetBlueprintLibrary::UWidgetBlueprintLibrary(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

namespace
{
TSharedPtr<SWidget> RetainedWidgetOf(UWidget* Widget)
{
    // A null widget yields an empty pointer, so the input mode is applied with no widget to focus.
    return Widget != nullptr ? Widget->TakeWidget() : TSharedPtr<SWidget>();
}
} // namespace

void UWidgetBlueprintLibrary::SetInputMode_UIOnly(APlayerController* Target, UWidget* InWidgetToFocus,
                                                  bool bLockMouseToViewport)
{
    // A null controller makes the call do nothing; the same holds for the other two setters.
    if (Target == nullptr)
    {
        return;
    }
    FInputModeUIOnly InputMode;
    InputMode.SetWidgetToFocus(RetainedWidgetOf(InWidgetToFocus));
    InputMode.SetLockMouseToViewport(bLockMouseToViewport);
    Target->ApplyInputMode(InputMode);
}

void UWidgetBlueprintLibrary::SetInputMode_GameAndUI(APlayerController* Target, UWidget* InWidgetToFocus,
                                                     bool bLockMouseToViewport, bool bHideCursorDuringCapture)
{
    if (Target == nullptr)
    {
        return;
    }
    FInputModeGameAndUI InputMode;
    InputMode.SetWidgetToFocus(RetainedWidgetOf(InWidgetToFocus));
    InputMode.SetLockMouseToViewport(bLockMouseToViewport);
    InputMode.SetHideCursorDuringCapture(bHideCursorDuringCapture);
    Target->ApplyInputMode(InputMode);
}

void UWidgetBlueprintLibrary::SetInputMode_GameOnly(APlayerController* Target)
{
    if (Target == nullptr)
    {
        return;
    }
    Target->ApplyInputMode(FInputModeGameOnly());
}

// ---- registration ----

namespace
{
void DeclareWidgetBlueprintLibraryNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = UWidgetBlueprintLibrary;
    using namespace NativeFlags;
    // Static and Cosmetic are combined with the shared flags into one set that all three
    // declarations use.
    constexpr uint32 Static = 0x00002000u;
    constexpr uint32 Cosmetic = 0x00000008u;
    constexpr uint32 Call = Final | Static | Public | Callable | Cosmetic;

    // The quoted names follow each method's parameter order.
    VT_FUNCTION(SetInputMode_GameAndUI, Call, "Target", "InWidgetToFocus", "bLockMouseToViewport",
                "bHideCursorDuringCapture")
    VT_FUNCTION(SetInputMode_GameOnly, Call, "Target")
    VT_FUNCTION(SetInputMode_UIOnly, Call, "Target", "InWidgetToFocus", "bLockMouseToViewport")
}
} // namespace

VT_IMPLEMENT_CLASS(UWidgetBlueprintLibrary, UObject,
    DeclareWidgetBlueprintLibraryNatives(Builder);)
