// The extension's protocol handler: vnd.belvano.norvane:Open and :Save run the norvane tool for
// the document type of the window the command came from. The tool shows the dialog in its own
// process and calls back into the office over UNO, so the office's user-interface thread only
// starts it and returns at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/URL.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
using namespace css;
using rtl::OUString;

constexpr const char* kImplementation = "vnd.belvano.norvane.ProtocolHandler";
constexpr const char* kService = "com.sun.star.frame.ProtocolHandler";
// The pipe this office accepts the norvane processes of its commands on: named after the office
// process, so that a command calls back into the office it came from even when another office
// of the same user holds the per-user pipe "norvane" the extension's configuration asks for.
std::string OwnConnection() {
  return "pipe,name=norvane-" + std::to_string(::getpid());
}

// 100 Writer, 200 Calc, 300 Impress: the document in frame; 100 for a window without one.
int DocumentType(const uno::Reference<frame::XFrame>& frame) {
  if (!frame.is()) return 100;
  const uno::Reference<frame::XController> controller = frame->getController();
  if (!controller.is()) return 100;
  const uno::Reference<lang::XServiceInfo> model(controller->getModel(), uno::UNO_QUERY);
  if (!model.is()) return 100;
  if (model->supportsService("com.sun.star.sheet.SpreadsheetDocument")) return 200;
  if (model->supportsService("com.sun.star.presentation.PresentationDocument")) return 300;
  return 100;
}

// Starts this office's acceptor on OwnConnection() once, and waits (up to 10 s) until it answers,
// so that the norvane process does not find the pipe missing and start an office of its own.
void EnsureAcceptor(const uno::Reference<uno::XComponentContext>& context) {
  static std::mutex mutex;
  static uno::Reference<uno::XInterface> acceptor;
  std::lock_guard<std::mutex> lock(mutex);
  if (acceptor.is()) return;
  const OUString connection = OUString::createFromAscii(OwnConnection().c_str());
  // The accept string, and true: accept at once (the office enables its start-up acceptors so
  // only once it is up).
  const uno::Any args[] = {uno::Any(connection + ";urp;StarOffice.ComponentContext"),
                           uno::Any(true)};
  acceptor = context->getServiceManager()->createInstanceWithArgumentsAndContext(
      "com.sun.star.office.Acceptor", uno::Sequence<uno::Any>(args, 2), context);
  for (int i = 0; i < 100; ++i) {
    try {
      connection::Connector::create(context)->connect(connection)->close();
      return;
    } catch (const connection::NoConnectException&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  throw uno::RuntimeException("Norvane's connection " + connection + " could not be opened");
}

// The norvane tool: $NORVANE_PROGRAM; else the absolute path in the file "program.path" beside
// this component, written when the extension was installed unpacked next to the tool; else
// "norvane" looked up on the office's PATH (a package added through the Extension Manager).
std::string NorvaneProgram() {
  if (const char* env = std::getenv("NORVANE_PROGRAM"); env && *env) return env;
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&NorvaneProgram), &self) != 0 && self.dli_fname) {
    std::string folder = self.dli_fname;
    folder.erase(folder.find_last_of('/') + 1);
    std::ifstream setting(folder + "program.path");
    std::string program;
    if (std::getline(setting, program) && program.size() > 1 && program.front() == '/')
      return program;
  }
  return "norvane";
}

// Starts norvane VERB --type TYPE with NORVANE_OFFICE naming the acceptor, and reaps it on a
// thread of its own; the office's thread does not wait for it.
void RunNorvane(const std::string& verb, int type) {
  std::vector<std::string> args = {NorvaneProgram(), verb,     "--host",
                                   "libreoffice",    "--type", std::to_string(type)};
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("NORVANE_OFFICE=", 0) != 0) env_text.emplace_back(*e);
  env_text.push_back("NORVANE_OFFICE=" + OwnConnection());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // A bare name is searched on PATH; an absolute path is run as it is.
  const int error = posix_spawnp(&pid, args[0].c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (error != 0)
    throw uno::RuntimeException(OUString::createFromAscii(
        ("Norvane could not be run (" + args[0] + "): " + std::strerror(error)).c_str()));
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

class ProtocolHandler : public cppu::WeakImplHelper4<frame::XDispatchProvider, frame::XDispatch,
                                                     lang::XInitialization, lang::XServiceInfo> {
 public:
  explicit ProtocolHandler(const uno::Reference<uno::XComponentContext>& context)
      : context_(context) {}

  // XInitialization: the frame the commands come from.
  void SAL_CALL initialize(const uno::Sequence<uno::Any>& args) override {
    if (args.getLength() > 0) args[0] >>= frame_;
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
    uno::Sequence<uno::Reference<frame::XDispatch>> result(requests.getLength());
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      result.getArray()[i] =
          queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return result;
  }

  // XDispatch
  void SAL_CALL dispatch(const util::URL& url,
                         const uno::Sequence<beans::PropertyValue>&) override {
    const int type = DocumentType(frame_);
    // The document saved is the office's active one of its kind: this window's.
    if (frame_.is()) frame_->activate();
    EnsureAcceptor(context_);
    RunNorvane(url.Path == "Save" ? "save" : "open", type);
  }
  void SAL_CALL addStatusListener(const uno::Reference<frame::XStatusListener>&,
                                  const util::URL&) override {}
  void SAL_CALL removeStatusListener(const uno::Reference<frame::XStatusListener>&,
                                     const util::URL&) override {}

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
  uno::Reference<uno::XComponentContext> context_;
  uno::Reference<frame::XFrame> frame_;
};

uno::Reference<uno::XInterface> SAL_CALL Create(const uno::Reference<uno::XComponentContext>& c) {
  return static_cast<cppu::OWeakObject*>(new ProtocolHandler(c));
}

}  // namespace

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* name, void*,
                                                                    void*) {
  if (std::string(name) != kImplementation) return nullptr;
  const OUString service = OUString::createFromAscii(kService);
  const uno::Reference<lang::XSingleComponentFactory> factory = cppu::createSingleComponentFactory(
      Create, OUString::createFromAscii(kImplementation), uno::Sequence<OUString>(&service, 1));
  factory->acquire();
  return factory.get();
}
