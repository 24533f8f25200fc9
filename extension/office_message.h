// Telling the user something from inside the office: a message box in the office window.
#pragma once

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>

namespace norvane::extension {

// Shows text (UTF-8) in an error box over frame's window (the office's active window when frame
// is null), from the office's user-interface thread once it is idle, so that it may be called
// from any thread. Never throws; the text also goes to standard error.
void ShowMessage(const css::uno::Reference<css::uno::XComponentContext>& context,
                 const css::uno::Reference<css::frame::XFrame>& frame, const std::string& text);

}  // namespace norvane::extension
