/*
 * Holds the cursor and the message handler, starting with a default handler that
 * AttachMessageHandler may replace, and gives the generic answers for native windows and for the
 * display layout at startup.
 */
#include "GenericPlatform/GenericApplication.h"

#include "GenericPlatform/GenericWindow.h"

GenericApplication::GenericApplication(const TSharedPtr<ICursor>& InCursor)
    : Cursor(InCursor)
    , MessageHandler(new FDefaultApplicationMessageHandler())
{
}

GenericApplication::~GenericApplication()
{
    // The handler is released before the cursor.
    MessageHandler.Reset();
    Cursor.Reset();
}

void GenericApplication::AttachMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler)
{
    MessageHandler = InMessageHandler;
}

TSharedPtr<GenericWindow> GenericApplication::CreateNativeWindow()
{
    return TSharedPtr<GenericWindow>(new GenericWindow());
}

FDisplayLayout GenericApplication::GetStartupDisplayLayout() const
{
    FDisplayLayout Layout;
    // Query fills the layout in place, and a copy of it is returned.
    FDisplayLayout::Query(Layout);
    return Layout;
}
