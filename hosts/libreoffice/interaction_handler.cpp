// The office sends each request as an Any (an exception or a request struct) with the answers
// it accepts as continuations; the handler picks one of those after asking the user.
#include "hosts/libreoffice/interaction_handler.h"

#include <com/sun/star/document/BrokenPackageRequest.hpp>
#include <com/sun/star/document/LockedDocumentRequest.hpp>
#include <com/sun/star/task/DocumentPasswordRequest.hpp>
#include <com/sun/star/task/DocumentPasswordRequest2.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionPassword.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/InteractiveIOException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "dialog/context.h"
#include "hosts/libreoffice/uno_strings.h"
#include "platform/user_interface.h"

namespace norvane::lo {
namespace {
using namespace css;

// Returns the first continuation that supports the requested interface, or null when none does.
// The office may offer any subset of continuations, so every caller checks is() before calling
// select().
template <class Continuation>
uno::Reference<Continuation> Find(
    const uno::Sequence<uno::Reference<task::XInteractionContinuation>>& continuations) {
  for (const auto& c : continuations)
    if (uno::Reference<Continuation> found(c, uno::UNO_QUERY); found.is()) return found;
  return nullptr;
}

// Holds two pieces of state per handler: the thread that built it and whether the user has
// declined. A later request in the same load or store can then be answered without asking again.
class InteractionHandler : public cppu::WeakImplHelper1<task::XInteractionHandler> {
 public:
  // ui_ is read once here. When it is null, Ui() falls back to UI() on each call.
  explicit InteractionHandler(std::string document)
      : document_(std::move(document)),
        ui_(InstalledUserInterface()),
        owner_(std::this_thread::get_id()) {}

  // Any exception from Handle is swallowed here, so none is thrown back into the office through
  // this UNO call.
  void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
    try {
      Handle(request);
    } catch (...) {
      // The office then goes on as without an answer: the load or store fails and says so.
    }
  }

 private:
  UserInterface& Ui() { return ui_ ? *ui_ : UI(); }

  void Handle(const uno::Reference<task::XInteractionRequest>& request) {
    if (!request.is()) return;
    const uno::Any what = request->getRequest();
    const auto continuations = request->getContinuations();
    const auto approve = Find<task::XInteractionApprove>(continuations);
    const auto disapprove = Find<task::XInteractionDisapprove>(continuations);
    const auto abort = Find<task::XInteractionAbort>(continuations);
    const auto password = Find<task::XInteractionPassword>(continuations);
    // Prefers Abort over Disapprove and selects nothing when neither is offered. It sets declined_
    // in every case, which changes how this handler answers every later request.
    const auto decline = [&] {
      declined_ = true;
      if (abort.is())
        abort->select();
      else if (disapprove.is())
        disapprove->select();
    };
    // The details line is the request's type name, followed by the exception's Message when the
    // Any holds an exception with a non-empty message.
    std::string details = ToUtf8(what.getValueTypeName());
    if (uno::Exception e; what >>= e)
      if (!e.Message.isEmpty()) details += ": " + ToUtf8(e.Message);
    // A request on any thread other than the one that created the handler is logged to stderr and
    // declined. No window is opened for it.
    if (std::this_thread::get_id() != owner_) {
      std::fprintf(stderr, "norvane: declined a question of LibreOffice about %s (%s)\n",
                   document_.c_str(), details.c_str());
      decline();
      return;
    }

    // The password continuation is required for both password cases. Without it, a password
    // request falls through to the generic handling below.
    if (task::DocumentPasswordRequest2 p2; password.is() && (what >>= p2)) {
      AskPassword(password, decline);
      return;
    }
    if (task::DocumentPasswordRequest p; password.is() && (what >>= p)) {
      AskPassword(password, decline);
      return;
    }
    std::string question;
    if (document::BrokenPackageRequest broken; what >>= broken)
      question = document_ + " is damaged. Should LibreOffice try to repair it?";
    else if (document::LockedDocumentRequest locked; what >>= locked)
      question =
          document_ + " is in use by " +
          (locked.UserInfo.isEmpty() ? std::string("someone else") : ToUtf8(locked.UserInfo)) +
          ". Open it read-only?";
    // Only damaged and locked documents become yes/no questions, and only when Approve is offered.
    // Yes approves; any other answer declines.
    if (!question.empty() && approve.is()) {
      if (Ui().MessageBoxWithDetails(question, kYesNo | kExclamation, details, "Norvane") ==
          MessageAnswer::kYes)
        approve->select();
      else
        decline();
      return;
    }

    // After the user said no, the office's reports of the failure that follows are left to
    // the caller's one message.
    if (declined_) {
      // Reports that follow a decline are declined silently. When a request offers only Approve,
      // selecting it is the only way to answer.
      decline();
      if (!abort.is() && !disapprove.is() && approve.is()) approve->select();
      return;
    }
    std::string text;
    bool warning = false;
    if (document::BrokenPackageRequest broken; what >>= broken) {
      text = document_ + " is damaged, and LibreOffice cannot repair it.";
    } else if (ucb::InteractiveIOException io; what >>= io) {
      text = "LibreOffice could not read or write " + document_ + ".";
    } else if (task::ErrorCodeRequest code; what >>= code) {
      // For example, code 0x00000123 gives (0x123 >> 8) & 0x1F = 1. It is declined without a
      // message.
      const auto bits = static_cast<std::uint32_t>(code.ErrCode);
      // The office's error codes: bit 31 marks a warning, bits 8-12 the class (1: the user
      // cancelled, as by declining a password, which needs no message of its own).
      if (((bits >> 8) & 0x1F) == 1) {
        decline();
        if (!abort.is() && !disapprove.is() && approve.is()) approve->select();
        return;
      }
      // Bit 31 set makes this a warning, which may become a yes/no question below.
      warning = (bits & 0x80000000u) != 0;
      text = "LibreOffice reported a problem with " + document_ + ".";
      details += " (error code " + std::to_string(bits) + ")";
    } else {
      text = "LibreOffice needs an answer about " + document_ + " that Norvane cannot give.";
    }
    // A warning is offered as "go on anyway" only when the office gives both a way on (Approve)
    // and a way out (Abort or Disapprove).
    if (warning && approve.is() && (abort.is() || disapprove.is())) {
      // A warning the office lets the user pass.
      if (Ui().MessageBoxWithDetails(text + " Go on anyway?", kYesNo | kExclamation, details,
                                     "Norvane") == MessageAnswer::kYes)
        approve->select();
      else
        decline();
      return;
    }
    // Every other case gets a message with only an OK button. The answer is a decline when one is
    // offered, otherwise Approve, otherwise nothing.
    Ui().MessageBoxWithDetails(text, kOkOnly | kExclamation, details, "Norvane");
    if (abort.is() || disapprove.is())
      decline();
    else if (approve.is())
      approve->select();
  }

  // A cancelled input box (no value) declines. Otherwise the password must be set before select(),
  // since selecting is what hands the answer back.
  template <class Decline>
  void AskPassword(const uno::Reference<task::XInteractionPassword>& password,
                   const Decline& decline) {
    const std::optional<std::string> typed =
        Ui().InputBox(document_ + " is protected by a password. Password:", "Norvane");
    if (!typed) {
      decline();
      return;
    }
    password->setPassword(ToOUString(*typed));
    password->select();
  }

  std::string document_;
  // Set by decline and never reset, so it lasts for the handler's lifetime.
  bool declined_ = false;  // the user declined a question of this load or store
  UserInterface* ui_;
  // Compared with the calling thread at the start of every request.
  std::thread::id owner_;
};

}  // namespace

// Each call returns a new handler, so declined_ and owner_ belong to one load or store. The
// returned reference owns the object through the UNO reference counting it inherits from
// WeakImplHelper1.
uno::Reference<task::XInteractionHandler> MakeInteractionHandler(const std::string& document) {
  return new InteractionHandler(document);
}

}  // namespace norvane::lo
