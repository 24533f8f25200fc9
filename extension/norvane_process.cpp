// The tool shows its dialog in its own process and calls back into the office over UNO, so the
// office's user-interface thread only starts it and returns at once.
#include "extension/norvane_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <rtl/process.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <com/sun/star/awt/SystemDependentXWindow.hpp>
#include <com/sun/star/awt/XSystemDependentWindowPeer.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/office_pipe.h"

extern char** environ;

namespace norvane::extension {
namespace {
using namespace css;
using rtl::OUString;

// The pipe this office accepts the norvane processes of its commands on: named after the office
// process, so that a command calls back into the office it came from even when another office
// of the same user holds the per-user pipe "norvane" the extension's configuration asks for.
std::string OwnPipe() {
  return "norvane-" + std::to_string(::getpid());
}

// Starts this office's acceptor on OwnPipe() once, and waits (up to 10 s) until it answers, so
// that the norvane process does not find the pipe missing and start an office of its own. An
// acceptor whose pipe could not be opened is forgotten (the next command tries again), and a
// socket of that name another account made is refused. nullopt when the acceptor answers.
std::optional<std::string> EnsureAcceptor(const uno::Reference<uno::XComponentContext>& context) {
  static std::mutex mutex;
  static uno::Reference<uno::XInterface> acceptor;
  const std::lock_guard<std::mutex> lock(mutex);
  if (acceptor.is()) return std::nullopt;
  const std::string pipe = OwnPipe();
  if (std::optional<std::string> problem = ForeignOfficePipe(pipe)) return problem;
  const OUString connection = OUString::createFromAscii(("pipe,name=" + pipe).c_str());
  try {
    // The accept string, and true: accept at once (the office enables its start-up acceptors
    // only once it is up).
    const uno::Any args[] = {uno::Any(connection + ";urp;StarOffice.ComponentContext"),
                             uno::Any(true)};
    acceptor = context->getServiceManager()->createInstanceWithArgumentsAndContext(
        "com.sun.star.office.Acceptor", uno::Sequence<uno::Any>(args, 2), context);
    for (int i = 0; i < 100; ++i) {
      // Checked before each try: whoever made the socket, it must be this office's.
      if (std::optional<std::string> problem = ForeignOfficePipe(pipe)) {
        acceptor.clear();
        return problem;
      }
      try {
        connection::Connector::create(context)->connect(connection)->close();
        return std::nullopt;
      } catch (const connection::NoConnectException&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  } catch (...) {
    // Reported below like a pipe that never answered.
  }
  if (const uno::Reference<lang::XComponent> c(acceptor, uno::UNO_QUERY); c.is()) {
    try {
      c->dispose();
    } catch (const uno::Exception&) {
      // Forgotten either way.
    }
  }
  acceptor.clear();
  return "LibreOffice could not open the connection Norvane calls back on (" +
         OfficePipePath(pipe) + "). Close LibreOffice and start it again.";
}

std::mutex running_mutex;
pid_t running = 0;  // the norvane process started last, while it runs

std::string EndText(int status) {
  if (WIFSIGNALED(status))
    return "Norvane ended unexpectedly (signal " + std::to_string(WTERMSIG(status)) +
           "). Try again; if it happens again, reinstall Norvane.";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    return "Norvane could not be run: " + NorvaneProgram() +
           " or a library it needs is missing. Reinstall Norvane.";
  return "Norvane stopped with status " + std::to_string(WEXITSTATUS(status)) +
         ": the program and the LibreOffice extension may not belong together. Reinstall "
         "Norvane.";
}

}  // namespace

bool NorvaneRunning() {
  const std::lock_guard<std::mutex> lock(running_mutex);
  return running > 0;
}

// The norvane tool: $NORVANE_PROGRAM; else the absolute path in the file "program.path" beside
// this component, written when the extension was installed next to the tool; else "norvane" on
// the office's PATH (a package added through the Extension Manager).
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
  if (const char* path = std::getenv("PATH")) {
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (folder.empty() || folder.front() != '/') continue;  // never the current folder
      std::string candidate = folder + "/norvane";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "norvane";
}

std::optional<std::string> ProgramProblem() {
  const std::string program = NorvaneProgram();
  if (::access(program.c_str(), X_OK) == 0) return std::nullopt;
  const int error = errno;
  return "The Norvane program " + program + " " +
         (error == ENOENT ? std::string("is missing")
                          : "cannot be run: " + std::string(std::strerror(error))) +
         ". Install the norvane package again (or set NORVANE_PROGRAM to where norvane is), "
         "then restart LibreOffice.";
}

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

std::string ParentWindow(const uno::Reference<frame::XFrame>& frame) {
  try {
    if (!frame.is()) return "";
    const uno::Reference<awt::XSystemDependentWindowPeer> peer(frame->getContainerWindow(),
                                                               uno::UNO_QUERY);
    if (!peer.is()) return "";
    uno::Sequence<sal_Int8> process(16);
    rtl_getGlobalProcessId(reinterpret_cast<sal_uInt8*>(process.getArray()));
    const uno::Any handle = peer->getWindowHandle(process, lang::SystemDependent::SYSTEM_XWINDOW);
    awt::SystemDependentXWindow x{};
    sal_Int64 id = 0;
    if (handle >>= x)
      id = x.WindowHandle;
    else
      handle >>= id;
    return id > 0 ? std::to_string(id) : "";
  } catch (...) {
    return "";  // the dialog then stands on its own
  }
}

std::optional<std::string> RunNorvane(const uno::Reference<uno::XComponentContext>& context,
                                      std::vector<std::string> args,
                                      std::function<void(const std::string&)> on_failure) {
  try {
    {
      const std::lock_guard<std::mutex> lock(running_mutex);
      if (running > 0 && ::kill(running, SIGUSR1) == 0) return std::nullopt;
    }
    if (std::optional<std::string> problem = ProgramProblem()) return problem;
    if (std::optional<std::string> problem = EnsureAcceptor(context)) return problem;
    args.insert(args.begin(), NorvaneProgram());
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "NORVANE_OFFICE=", 15) != 0) env_text.emplace_back(*e);
    env_text.push_back("NORVANE_OFFICE=pipe,name=" + OwnPipe());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    const std::lock_guard<std::mutex> lock(running_mutex);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, args[0].c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (error != 0)
      return "The Norvane program " + args[0] + " could not be started: " + std::strerror(error) +
             ". Install the norvane package again, then restart "
             "LibreOffice.";
    running = pid;
    std::thread([pid, on_failure = std::move(on_failure)] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      {
        const std::lock_guard<std::mutex> done(running_mutex);
        if (running == pid) running = 0;
      }
      const bool expected =
          WIFEXITED(status) &&
          (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 3);
      try {
        if (!expected && on_failure) on_failure(EndText(status));
      } catch (...) {
        // Nothing may leave a thread inside the office.
      }
    }).detach();
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string("Norvane could not be started: ") + e.what();
  } catch (const uno::Exception& e) {
    return "Norvane could not be started: " +
           std::string(rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
  } catch (...) {
    return "Norvane could not be started.";
  }
}

}  // namespace norvane::extension
