// Reaching the office: a local UNO runtime, the URP bridge to the office's acceptor, and soffice
// started with that acceptor when nothing answers.
#include "hosts/libreoffice/office_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <rtl/bootstrap.hxx>
#include <thread>
#include <vector>

#include "hosts/libreoffice/uno_strings.h"
#include "platform/office_pipe.h"
#include "platform/settings_file.h"
#include "support/utilities.h"

extern char** environ;

namespace norvane {
using ::rtl::OUString;
namespace {
using namespace css;
using lo::ToOUString;

constexpr const char* kProgramDir = NORVANE_LO_PROGRAM_DIR;

// The UNO runtime of this process, made once from the installed office's own bootstrap file.
uno::Reference<uno::XComponentContext> LocalContext() {
  static std::once_flag once;
  static uno::Reference<uno::XComponentContext> context;
  std::call_once(once, [] {
    // The office's own bootstrap adds its API types (offapi) to the runtime's types; without
    // them the bridge cannot describe the office's interfaces.
    rtl::Bootstrap::set("URE_MORE_TYPES",
                        ToOUString(std::string("<file://") + kProgramDir + "/types>*"));
    rtl::Bootstrap::set("URE_MORE_SERVICES", "");
    const lo::Activity loading{
        "Norvane was loading LibreOffice's programming interface",
        "Norvane could not load LibreOffice's programming interface: reinstall LibreOffice."};
    context = lo::Guard(loading, [] {
      return cppu::defaultBootstrap_InitialComponentContext(
          ToOUString(std::string("file://") + kProgramDir + "/unorc"));
    });
  });
  return context;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

[[noreturn]] void NotStarted(const std::string& reason, const std::string& details = {}) {
  throw HostError("LibreOffice could not be started: " + reason, details);
}

// Refuses a pipe connection whose socket another account made or serves: whatever it answers
// would be that account's, and it would see every call.
void RefuseForeignPipe(const std::string& connection) {
  if (const std::optional<std::string> name = PipeNameOf(connection))
    if (std::optional<std::string> problem = ForeignOfficePipe(*name)) throw HostError(*problem);
}

}  // namespace

std::string OfficeConnectionString() {
  if (const char* env = std::getenv("NORVANE_OFFICE"); env && *env) return env;
  if (auto key = OpenSettingsKey("Software\\Belvano\\Norvane")) {
    if (const RegValue* v = key->Find("OfficeConnection"))
      if (const auto* text = std::get_if<std::string>(v); text && !text->empty()) return *text;
  }
  // Pipes are per user already: the office creates them under the user's own id.
  return "pipe,name=norvane";
}

std::chrono::seconds OfficeTimeout() {
  const std::string text = GetRegString("Software\\Belvano\\Norvane", "OfficeTimeout");
  std::uint32_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || seconds == 0)
    return kDefaultOfficeTimeout;
  return std::chrono::seconds(seconds);
}

OfficeLink::OfficeLink(const uno::Reference<lang::XComponent>& bridge,
                       std::chrono::milliseconds timeout)
    : bridge_(bridge), timeout_(timeout), watch_([this] { Watch(); }) {}

OfficeLink::~OfficeLink() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  watch_.join();
  // The bridge's own threads read and write the pipe until it is disposed; left running, they
  // race the program's exit, which tears down what they use (a heap corrupted at exit).
  try {
    bridge_->dispose();
  } catch (const uno::Exception&) {
    // Disposed already (a timed-out link) or the office gone: nothing is left running.
  }
}

void OfficeLink::Attach(const uno::Reference<uno::XComponentContext>& context,
                        const uno::Reference<frame::XDesktop2>& desktop) {
  context_ = context;
  desktop_ = desktop;
}

OfficeLink::Deadline::Deadline(OfficeLink& link) : link_(link) {
  {
    const std::lock_guard<std::mutex> lock(link_.mutex_);
    at_ = link_.deadlines_.insert(Clock::now() + link_.timeout_);
  }
  link_.changed_.notify_all();
}

OfficeLink::Deadline::~Deadline() {
  const std::lock_guard<std::mutex> lock(link_.mutex_);
  link_.deadlines_.erase(at_);
}

bool OfficeLink::TimedOut() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return timed_out_;
}

void OfficeLink::ThrowTimedOut() const {
  throw HostError(
      "LibreOffice did not answer within " +
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout_).count()) +
      " seconds; Norvane closed its connection to the office");
}

void OfficeLink::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (deadlines_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const Clock::time_point first = *deadlines_.begin();
    if (Clock::now() < first) {
      changed_.wait_until(lock, first);
      continue;
    }
    timed_out_ = true;
    lock.unlock();
    // Disposing the bridge closes the connection and wakes every call waiting on it with a
    // DisposedException; the link is of no further use.
    try {
      bridge_->dispose();
    } catch (const uno::Exception&) {
      // A bridge that fails to dispose is gone already; the calls fail either way.
    }
    return;
  }
}

std::shared_ptr<OfficeLink> ConnectOffice(const std::string& connection,
                                          std::chrono::milliseconds timeout) {
  RefuseForeignPipe(connection);
  const lo::Activity connecting{"Norvane was connecting to it", ""};
  return lo::Guard(connecting, [&]() -> std::shared_ptr<OfficeLink> {
    const uno::Reference<uno::XComponentContext> local = LocalContext();
    uno::Reference<css::connection::XConnection> wire;
    try {
      wire = css::connection::Connector::create(local)->connect(ToOUString(connection));
    } catch (const css::connection::NoConnectException&) {
      return nullptr;
    }
    // A bridge of our own rather than a URL resolver's, so that the link can dispose it.
    const uno::Reference<bridge::XBridge> urp =
        bridge::BridgeFactory::create(local)->createBridge("", "urp", wire, nullptr);
    auto link = std::make_shared<OfficeLink>(
        uno::Reference<lang::XComponent>(urp, uno::UNO_QUERY_THROW), timeout);
    link->Run(connecting, [&] {
      const uno::Reference<uno::XComponentContext> remote(
          urp->getInstance("StarOffice.ComponentContext"), uno::UNO_QUERY_THROW);
      link->Attach(remote, frame::Desktop::create(remote));
    });
    return link;
  });
}

int StartOfficeProcess(const std::vector<std::string>& args) {
  const std::string program = OfficeProgram();
  if (program.empty()) NotStarted(std::string("no soffice program in ") + kProgramDir);
  std::vector<std::string> line = {program};
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(line.size() + 1);
  for (std::string& a : line) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) NotStarted(program + ": " + std::strerror(error));
  return pid;
}

std::shared_ptr<OfficeLink> AwaitOffice(const std::string& connection, int pid,
                                        std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool running = true;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    // soffice hands over to an office already running and leaves with 0; anything else is fatal.
    if (running && ::waitpid(pid, &status, WNOHANG) == pid) {
      running = false;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        NotStarted("it stopped right away.",
                   "soffice ended with " + (WIFEXITED(status)
                                                ? "status " + std::to_string(WEXITSTATUS(status))
                                                : "signal " + std::to_string(WTERMSIG(status))));
    }
    RefuseForeignPipe(connection);
    try {
      if (std::shared_ptr<OfficeLink> link = ConnectOffice(connection)) return link;
    } catch (const HostError& e) {
      NotStarted(e.what(), e.Details());
    }
  }
  NotStarted("it did not answer within " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                 " seconds.",
             "no answer at \"" + connection + "\"");
}

std::shared_ptr<OfficeLink> ReachOffice(const std::string& connection,
                                        std::chrono::milliseconds wait) {
  RefuseForeignPipe(connection);
  std::shared_ptr<OfficeLink> link;
  try {
    link = ConnectOffice(connection);
  } catch (const HostError& e) {
    NotStarted(e.what(), e.Details());
  }
  if (link) return link;
  std::vector<std::string> args = {"--accept=" + connection + ";urp;StarOffice.ComponentContext",
                                   "--norestore", "--nologo", "--nodefault"};
  // --nodefault: no Start Center before the document arrives, on a display too.
  if (!HasDisplay()) args.emplace_back("--headless");
  return AwaitOffice(connection, StartOfficeProcess(args), wait);
}

}  // namespace norvane
