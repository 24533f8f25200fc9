// Each document the office opens gets an interceptor on its window's commands. It takes
// .uno:Save only while the document's record exists, so that whatever order the record and the
// document arrive in, the record's path alone decides.
#include "extension/server_documents.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/document/DocumentEvent.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/URL.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase3.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <filesystem>
#include <mutex>
#include <osl/file.hxx>
#include <rtl/ref.hxx>
#include <string>

#include "extension/dispatch_requests.h"
#include "extension/norvane_process.h"
#include "extension/office_message.h"

namespace norvane::extension {
namespace {
using namespace css;
using rtl::OUString;
namespace fs = std::filesystem;

std::string Utf8(const OUString& text) {
  const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

// The local path of the document's location; "" for a new or non-file document.
std::string PathOf(const uno::Reference<frame::XModel>& model) {
  if (!model.is()) return "";
  const OUString url = model->getURL();
  OUString path;
  if (!url.startsWithIgnoreAsciiCase("file:") ||
      osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
    return "";
  return Utf8(path);
}

bool HasRecord(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(OriginRecord(path), error);
}

// Removes the work copy at path and its record, when it has one; the record goes last, so that
// a copy never outlives the record that marks it as Norvane's.
void RemoveWorkCopy(const std::string& path) {
  if (!HasRecord(path)) return;
  std::error_code error;
  fs::remove(path, error);
  fs::remove(OriginRecord(path), error);
}

uno::Sequence<OUString> Services() {
  const OUString names[] = {OUString::createFromAscii(kDocumentJobImplementation),
                            "com.sun.star.task.Job"};
  return uno::Sequence<OUString>(names, 2);
}

const char* TypeName(int type) {
  return type == 200 ? "workbook" : type == 300 ? "presentation" : "word";
}

// Intercepts the commands of one document window; .uno:Save of a server document runs
// norvane's store-back, everything else goes on to the office.
class SaveInterceptor
    : public cppu::WeakImplHelper3<frame::XDispatchProviderInterceptor, frame::XDispatch,
                                   document::XDocumentEventListener> {
 public:
  SaveInterceptor(const uno::Reference<uno::XComponentContext>& context,
                  const uno::Reference<frame::XFrame>& frame,
                  const uno::Reference<frame::XModel>& model)
      : context_(context), frame_(frame), model_(model), path_(PathOf(model)) {}

  // XDispatchProvider
  uno::Reference<frame::XDispatch> SAL_CALL queryDispatch(const util::URL& url,
                                                          const OUString& target,
                                                          sal_Int32 flags) override {
    if (url.Complete == ".uno:Save") return this;
    try {
      const uno::Reference<frame::XDispatchProvider> slave = Slave();
      return slave.is() ? slave->queryDispatch(url, target, flags) : nullptr;
    } catch (...) {
      return nullptr;  // the command shows disabled, as one the window does not know
    }
  }
  uno::Sequence<uno::Reference<frame::XDispatch>> SAL_CALL
  queryDispatches(const uno::Sequence<frame::DispatchDescriptor>& requests) override {
    return QueryEach(*this, requests);
  }

  // XDispatchProviderInterceptor
  uno::Reference<frame::XDispatchProvider> SAL_CALL getSlaveDispatchProvider() override {
    return Slave();
  }
  void SAL_CALL
  setSlaveDispatchProvider(const uno::Reference<frame::XDispatchProvider>& slave) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    slave_ = slave;
  }
  uno::Reference<frame::XDispatchProvider> SAL_CALL getMasterDispatchProvider() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return master_;
  }
  void SAL_CALL
  setMasterDispatchProvider(const uno::Reference<frame::XDispatchProvider>& master) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    master_ = master;
  }

  // XDispatch for .uno:Save.
  void SAL_CALL dispatch(const util::URL& url,
                         const uno::Sequence<beans::PropertyValue>& args) override {
    try {
      const std::string path = PathOf(model_);
      if (!HasRecord(path)) {
        if (const uno::Reference<frame::XDispatch> office = OfficeSave(url); office.is())
          office->dispatch(url, args);
        return;
      }
      std::vector<std::string> command = {"save",       "--store-back",
                                          "--host",     "libreoffice",
                                          "--type",     TypeName(DocumentType(frame_)),
                                          "--document", path};
      if (const std::string parent = ParentWindow(frame_); !parent.empty()) {
        command.emplace_back("--parent-window");
        command.push_back(parent);
      }
      const uno::Reference<uno::XComponentContext> context = context_;
      const uno::Reference<frame::XFrame> frame = frame_;
      if (std::optional<std::string> problem = RunNorvane(
              context_, std::move(command),
              [context, frame](const std::string& text) { ShowMessage(context, frame, text); }))
        ShowMessage(context_, frame_, "The document was not saved. " + *problem);
    } catch (const uno::Exception& e) {
      ShowMessage(context_, frame_, "The document was not saved: " + Utf8(e.Message));
    } catch (const std::exception& e) {
      ShowMessage(context_, frame_, std::string("The document was not saved: ") + e.what());
    } catch (...) {
      ShowMessage(context_, frame_, "The document was not saved.");
    }
  }
  // The Save button follows the office's own state of the command (enabled while modified).
  void SAL_CALL addStatusListener(const uno::Reference<frame::XStatusListener>& listener,
                                  const util::URL& url) override {
    try {
      if (const uno::Reference<frame::XDispatch> office = OfficeSave(url); office.is())
        office->addStatusListener(listener, url);
    } catch (...) {
      // Without the office's state the button keeps its last one.
    }
  }
  void SAL_CALL removeStatusListener(const uno::Reference<frame::XStatusListener>& listener,
                                     const util::URL& url) override {
    try {
      if (const uno::Reference<frame::XDispatch> office = OfficeSave(url); office.is())
        office->removeStatusListener(listener, url);
    } catch (...) {
      // Gone with the office's dispatch.
    }
  }

  // XDocumentEventListener: the document's own Save As and its end.
  void SAL_CALL documentEventOccured(const document::DocumentEvent& event) override {
    try {
      const std::string now = PathOf(model_);
      std::string before;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        before = path_;
        path_ = now;
      }
      // Moved by a Save As (the office's own, or an export Norvane attached it to): the copy it
      // came from is no longer held, and the document is no longer that server document.
      if (!before.empty() && before != now) RemoveWorkCopy(before);
      // A norvane still running may be storing this very copy back (a Save as it closed).
      if (event.EventName == "OnUnload" && !NorvaneRunning()) RemoveWorkCopy(now);
    } catch (...) {
      // Leaves a copy behind at worst.
    }
  }
  void SAL_CALL disposing(const lang::EventObject&) override {}

 private:
  uno::Reference<frame::XDispatchProvider> Slave() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return slave_;
  }
  uno::Reference<frame::XDispatch> OfficeSave(const util::URL& url) {
    const uno::Reference<frame::XDispatchProvider> slave = Slave();
    return slave.is() ? slave->queryDispatch(url, "", 0) : nullptr;
  }

  uno::Reference<uno::XComponentContext> context_;
  uno::Reference<frame::XFrame> frame_;
  uno::Reference<frame::XModel> model_;
  std::mutex mutex_;
  std::string path_;  // the document's location when last seen
  uno::Reference<frame::XDispatchProvider> slave_, master_;
};

// Run by the office for each document it opens: puts the interceptor on the document's window.
class DocumentJob : public cppu::WeakImplHelper2<task::XJob, lang::XServiceInfo> {
 public:
  explicit DocumentJob(const uno::Reference<uno::XComponentContext>& context) : context_(context) {}

  uno::Any SAL_CALL execute(const uno::Sequence<beans::NamedValue>& args) override {
    try {
      uno::Reference<frame::XModel> model;
      for (const beans::NamedValue& arg : args) {
        uno::Sequence<beans::NamedValue> environment;
        if (arg.Name != "Environment" || !(arg.Value >>= environment)) continue;
        for (const beans::NamedValue& entry : environment)
          if (entry.Name == "Model") entry.Value >>= model;
      }
      if (!model.is()) return {};
      const uno::Reference<frame::XController> controller = model->getCurrentController();
      const uno::Reference<frame::XFrame> frame =
          controller.is() ? controller->getFrame() : nullptr;
      const uno::Reference<frame::XDispatchProviderInterception> interception(frame,
                                                                              uno::UNO_QUERY);
      const uno::Reference<document::XDocumentEventBroadcaster> events(model, uno::UNO_QUERY);
      if (!interception.is() || !events.is()) return {};
      const rtl::Reference<SaveInterceptor> interceptor =
          new SaveInterceptor(context_, frame, model);
      interception->registerDispatchProviderInterceptor(interceptor.get());
      events->addDocumentEventListener(interceptor.get());
    } catch (...) {
      // The document then saves as the office's own; nothing of it is lost.
    }
    return {};
  }

  OUString SAL_CALL getImplementationName() override {
    return OUString::createFromAscii(kDocumentJobImplementation);
  }
  sal_Bool SAL_CALL supportsService(const OUString& name) override {
    return cppu::supportsService(this, name);
  }
  uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return Services(); }

 private:
  uno::Reference<uno::XComponentContext> context_;
};

uno::Reference<uno::XInterface> SAL_CALL
CreateJob(const uno::Reference<uno::XComponentContext>& c) {
  return static_cast<cppu::OWeakObject*>(new DocumentJob(c));
}

}  // namespace

std::string OriginRecord(const std::string& path) {
  const fs::path file(path);
  return (file.parent_path() / ".tavrel-origin" / file.filename()).string();
}

uno::Reference<lang::XSingleComponentFactory> DocumentJobFactory() {
  return cppu::createSingleComponentFactory(
      CreateJob, OUString::createFromAscii(kDocumentJobImplementation), Services());
}

}  // namespace norvane::extension
