// UWidget: the reflected object behind a retained UI widget. The UI layer is not part of
// this program; the object only builds and keeps the retained widget it stands for.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "Widgets/SWidget.h"

class UWidget : public UObject
{
    VT_DECLARE_CLASS(UWidget, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UWidget(const FObjectInitializer& ObjectInitializer);

    // The retained widget, built on the first request and kept from then on.
    TSharedPtr<SWidget> TakeWidget();
    // The retained widget when it has been built, else null.
    TSharedPtr<SWidget> GetCachedWidget() const { return MyWidget; }

private:
    TSharedPtr<SWidget> MyWidget;
};
