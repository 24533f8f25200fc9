// A live UNO connection to one office: its component context and desktop.
#pragma once

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "hosts/libreoffice/libreoffice.h"

namespace norvane {

class OfficeLink {
 public:
  // The SDK's references have no move constructor outside the office's own build: copied.
  OfficeLink(const css::uno::Reference<css::uno::XComponentContext>& context,
             const css::uno::Reference<css::frame::XDesktop2>& desktop)
      : context_(context), desktop_(desktop) {}

  const css::uno::Reference<css::uno::XComponentContext>& Context() const { return context_; }
  const css::uno::Reference<css::frame::XDesktop2>& Desktop() const { return desktop_; }

 private:
  css::uno::Reference<css::uno::XComponentContext> context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
};

}  // namespace norvane
