/*
 * Shows an error to the user from any thread: ShowMessage writes the text to standard error,
 * converts it from UTF-8 and queues a MessageCallback with the office's asynchronous callback
 * service. The office later runs the callback, which picks a parent window and shows a modal error
 * box with an OK button. Failures at either stage are swallowed, so a message may reach only
 * standard error.
 */
#include "extension/office_message.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/MessageBoxButtons.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XMessageBox.hpp>
#include <com/sun/star/awt/XMessageBoxFactory.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cstdio>

namespace norvane::extension {
namespace {
using namespace css;
using rtl::OUString;

class MessageCallback : public cppu::WeakImplHelper1<awt::XCallback> {
 public:
  MessageCallback(const uno::Reference<uno::XComponentContext>& context,
                  const uno::Reference<frame::XFrame>& frame, const OUString& text)
      : context_(context), frame_(frame), text_(text) {}

  void SAL_CALL notify(const uno::Any&) override {
    try {
      uno::Reference<frame::XFrame> frame = frame_;
      // With no frame given, the office's current frame is looked up when the box is shown, not
      // when ShowMessage was called.
      if (!frame.is()) frame = frame::Desktop::create(context_)->getCurrentFrame();
      // A missing frame or one whose container window is not a window peer leaves parent null, and
      // it is passed on as is.
      const uno::Reference<awt::XWindowPeer> parent(
          frame.is() ? frame->getContainerWindow() : nullptr, uno::UNO_QUERY);
      const uno::Reference<awt::XMessageBoxFactory> factory(awt::Toolkit::create(context_),
                                                            uno::UNO_QUERY_THROW);
      factory
          ->createMessageBox(parent, awt::MessageBoxType_ERRORBOX,
                             awt::MessageBoxButtons::BUTTONS_OK, "Norvane", text_)
          ->execute();
    } catch (...) {
      // Standard error has it already.
    }
  }

 private:
  uno::Reference<uno::XComponentContext> context_;
  uno::Reference<frame::XFrame> frame_;
  OUString text_;
};

}  // namespace

void ShowMessage(const uno::Reference<uno::XComponentContext>& context,
                 const uno::Reference<frame::XFrame>& frame, const std::string& text) {
  // This is written first, so standard error holds the text even when queueing or the box fails.
  std::fprintf(stderr, "norvane: %s\n", text.c_str());
  try {
    const OUString words(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
    awt::AsyncCallback::create(context)->addCallback(new MessageCallback(context, frame, words),
                                                     uno::Any());
  } catch (...) {
    // An office going down shows nothing more.
  }
}

}  // namespace norvane::extension
