// The extension's protocol handler: vnd.belvano.norvane:Open and :Save run the norvane tool for
// the document type of the window the command came from. The office calls in on its own
// threads: nothing may leave these calls but what their interfaces allow, so every failure
// becomes a message box in the office window and a failed dispatch result.
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/DispatchResultState.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchResultListener.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XNotifyingDispatch.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/URL.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extension/dispatch_requests.h"
#include "extension/norvane_process.h"
#include "extension/office_message.h"
#include "extension/server_documents.h"

namespace norvane::extension {
namespace {
using namespace css;
using rtl::OUString;

constexpr const char* kImplementation = "vnd.belvano.norvane.ProtocolHandler";
constexpr const char* kService = "com.sun.star.frame.ProtocolHandler";

class ProtocolHandler
    : public cppu::WeakImplHelper4<frame::XDispatchProvider, frame::XNotifyingDispatch,
                                   lang::XInitialization, lang::XServiceInfo> {
 public:
  explicit ProtocolHandler(const uno::Reference<uno::XComponentContext>& context)
      : context_(context) {}

  // XInitialization: the frame the commands come from.
  void SAL_CALL initialize(const uno::Sequence<uno::Any>& args) override {
    try {
      if (args.getLength() > 0) args[0] >>= frame_;
    } catch (...) {
      frame_.clear();  // commands then act on no particular window
    }
  }

  // XDispatchProvider
  uno::Reference<frame::XDispatch> SAL_CALL queryDispatch(const util::URL& url, const OUString&,
                                                          sal_Int32) override {
    if (url.Protocol == "vnd.belvano.norvane:" && (url.Path == "Open" || url.Path == "Save"))
      return this;
    return nullptr;
  }
  uno::Sequence<uno::Reference<frame::XDispatch>> SAL_CALL
  queryDispatches(const uno::Sequence<frame::DispatchDescriptor>& requests) override {
    return QueryEach(*this, requests);
  }

  // XDispatch, XNotifyingDispatch: the result says whether norvane was started (or its open
  // dialog brought forward), and carries the message shown when not.
  void SAL_CALL dispatch(const util::URL& url,
                         const uno::Sequence<beans::PropertyValue>& args) override {
    dispatchWithNotification(url, args, nullptr);
  }
  void SAL_CALL dispatchWithNotification(
      const util::URL& url, const uno::Sequence<beans::PropertyValue>&,
      const uno::Reference<frame::XDispatchResultListener>& listener) override {
    std::optional<std::string> problem;
    try {
      problem = Run(url.Path == "Save");
    } catch (const std::exception& e) {
      problem = std::string("Norvane could not be started: ") + e.what();
    } catch (...) {
      problem = "Norvane could not be started.";
    }
    if (problem) ShowMessage(context_, frame_, *problem);
    try {
      NotifyAll();
    } catch (...) {
      // The commands keep their last state.
    }
    if (!listener.is()) return;
    try {
      frame::DispatchResultEvent result;
      result.Source = static_cast<cppu::OWeakObject*>(this);
      result.State =
          problem ? frame::DispatchResultState::FAILURE : frame::DispatchResultState::SUCCESS;
      if (problem)
        result.Result <<= OUString(problem->data(), static_cast<sal_Int32>(problem->size()),
                                   RTL_TEXTENCODING_UTF8);
      listener->dispatchFinished(result);
    } catch (...) {
      // A listener gone meanwhile has nothing to hear.
    }
  }

  // Menu entries and toolbar buttons show disabled while the program cannot be run.
  void SAL_CALL addStatusListener(const uno::Reference<frame::XStatusListener>& listener,
                                  const util::URL& url) override {
    if (!listener.is()) return;
    try {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        listeners_.emplace_back(listener, url);
      }
      Notify(listener, url, !ProgramProblem());
    } catch (...) {
      // The entry then shows as the office's default, enabled.
    }
  }
  void SAL_CALL removeStatusListener(const uno::Reference<frame::XStatusListener>& listener,
                                     const util::URL& url) override {
    try {
      const std::lock_guard<std::mutex> lock(mutex_);
      std::erase_if(listeners_, [&](const auto& entry) {
        return entry.first == listener && entry.second.Complete == url.Complete;
      });
    } catch (...) {
      // Kept until the handler goes.
    }
  }

  // XServiceInfo
  OUString SAL_CALL getImplementationName() override {
    return OUString::createFromAscii(kImplementation);
  }
  sal_Bool SAL_CALL supportsService(const OUString& name) override {
    return cppu::supportsService(this, name);
  }
  uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
    const OUString service = OUString::createFromAscii(kService);
    return uno::Sequence<OUString>(&service, 1);
  }

 private:
  std::optional<std::string> Run(bool save) {
    const int type = DocumentType(frame_);
    // The document saved is the office's active one of its kind: this window's.
    if (frame_.is()) frame_->activate();
    std::vector<std::string> args = {save ? "save" : "open", "--host", "libreoffice", "--type",
                                     std::to_string(type)};
    if (const std::string parent = ParentWindow(frame_); !parent.empty()) {
      args.emplace_back("--parent-window");
      args.push_back(parent);
    }
    const uno::Reference<uno::XComponentContext> context = context_;
    return RunNorvane(context_, std::move(args),
                      [context](const std::string& text) { ShowMessage(context, nullptr, text); });
  }

  void Notify(const uno::Reference<frame::XStatusListener>& listener, const util::URL& url,
              bool enabled) {
    try {
      frame::FeatureStateEvent event;
      event.Source = static_cast<cppu::OWeakObject*>(this);
      event.FeatureURL = url;
      event.IsEnabled = enabled;
      event.Requery = false;
      listener->statusChanged(event);
    } catch (...) {
      // A listener gone meanwhile is dropped at its removal.
    }
  }
  void NotifyAll() {
    std::vector<std::pair<uno::Reference<frame::XStatusListener>, util::URL>> listeners;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      listeners = listeners_;
    }
    const bool enabled = !ProgramProblem();
    for (const auto& [listener, url] : listeners) Notify(listener, url, enabled);
  }

  uno::Reference<uno::XComponentContext> context_;
  uno::Reference<frame::XFrame> frame_;
  std::mutex mutex_;
  std::vector<std::pair<uno::Reference<frame::XStatusListener>, util::URL>> listeners_;
};

uno::Reference<uno::XInterface> SAL_CALL Create(const uno::Reference<uno::XComponentContext>& c) {
  return static_cast<cppu::OWeakObject*>(new ProtocolHandler(c));
}

}  // namespace
}  // namespace norvane::extension

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* name, void*,
                                                                    void*) {
  using namespace norvane::extension;
  try {
    const std::string implementation = name ? name : "";
    css::uno::Reference<css::lang::XSingleComponentFactory> factory;
    if (implementation == kImplementation) {
      const rtl::OUString service = rtl::OUString::createFromAscii(kService);
      factory = cppu::createSingleComponentFactory(Create,
                                                   rtl::OUString::createFromAscii(kImplementation),
                                                   css::uno::Sequence<rtl::OUString>(&service, 1));
    } else if (implementation == kDocumentJobImplementation) {
      factory = DocumentJobFactory();
    }
    if (!factory.is()) return nullptr;
    factory->acquire();
    return factory.get();
  } catch (...) {
    return nullptr;
  }
}
