/*
 * Turns one SOAP call into a reply: it checks the SOAPAction, parses the envelope, hands the
 * request to RequestDispatcher and wraps the answer or the fault. It also records the operation,
 * user and outcome for the counters. Bodies over the in-memory size first take a lease on the
 * shared parse memory budget, and the wait for it is timed in the metrics.
 */
#include "server/soap_service.h"

#include <chrono>
#include <optional>

#include "server/server_fault.h"
#include "server/soap_envelope.h"

namespace tavrel {

namespace {

// SOAP 1.1 lets the SOAPAction header be quoted.
bool IsOurSoapAction(std::string_view action) {
  // A lone "" strips to an empty action, which does not match.
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"') {
    action = action.substr(1, action.size() - 2);
  }
  return action == kSoapAction;
}

}  // namespace

SoapReplyMessage FaultReply(const std::string& faultcode, const std::string& faultstring) {
  SoapReplyMessage reply{
      500, BuildSoapFault({.faultcode = faultcode, .faultstring = faultstring}), std::nullopt, {}};
  // Only a default; Handle replaces it with the outcome it works out.
  reply.call.outcome = faultcode == "Client" ? CallOutcome::kMalformed : CallOutcome::kError;
  return reply;
}

SoapService::SoapService(Repository& store, UserStore& users, std::size_t memory_budget,
                         LogSink log, ServerMetrics* metrics)
    : dispatcher_(store, users), budget_(memory_budget), log_(std::move(log)), metrics_(metrics) {}

SoapReplyMessage SoapService::Handle(std::string_view soap_action, EnvelopeStream body,
                                     std::string_view client_address) {
  // The dispatcher fills this even when it throws, so the catch blocks can still use the
  // operation, user and login outcome.
  CallInfo info;
  const auto with_call = [&info](SoapReplyMessage reply, CallOutcome outcome) {
    reply.call.operation = OperationLabel(info.operation);
    reply.call.user = std::move(info.user);
    reply.call.outcome = outcome;
    return reply;
  };
  try {
    if (!IsOurSoapAction(soap_action)) {
      throw ServerFault(
          "Missing or unknown SOAPAction header; expected " + std::string(kSoapAction),
          ServerFault::Code::kClient);
    }
    // The parse works in place on the skeleton (or on a body kept whole), and an argument in
    // several pieces in memory is joined into one more copy: twice the text at most. Bodies
    // kept in memory are small enough to go without a share, so that a call never waits behind
    // large bodies for one.
    body.Finish();
    RequestBody& text_body = body.whole() ? body.whole_body() : body.skeleton();
    std::optional<MemoryBudget::Lease> lease;
    if (body.received() > RequestBody::kInMemoryBytes) {
      const auto start = std::chrono::steady_clock::now();
      // May wait until the budget has room; the lease is held until the try block ends, through
      // parsing and dispatch.
      lease.emplace(budget_, 2 * text_body.size());
      if (metrics_ != nullptr)
        metrics_->ObserveBudgetWait(std::chrono::steady_clock::now() - start);
    }
    // SoapCall parses text in place and keeps views into it, so text must outlive call.
    std::string text = text_body.Take();
    const SoapCall call = body.whole() ? SoapCall(text) : SoapCall(text, body.runs(), body.file());
    Answer answer = dispatcher_.Handle(call.request(), call.content(), client_address, &info);
    if (answer.document) {
      return with_call({200, {}, DocumentReply(std::move(*answer.document)), {}}, CallOutcome::kOk);
    }
    return with_call({200, BuildSoapReply(answer.text), std::nullopt, {}}, CallOutcome::kOk);
  } catch (const ServerFault& fault) {
    CallOutcome outcome = fault.client() ? CallOutcome::kMalformed : CallOutcome::kRefused;
    // A store failure counts as an error even when a login outcome is known.
    if (fault.store_error()) {
      outcome = CallOutcome::kError;
      if (metrics_ != nullptr) metrics_->CountStoreError();
    } else if (info.login == LoginOutcome::kRefused) {
      outcome = CallOutcome::kLoginFailed;
    } else if (info.login == LoginOutcome::kBackingOff) {
      outcome = CallOutcome::kLoginDelayed;
    } else if (info.login == LoginOutcome::kBusy) {
      outcome = CallOutcome::kBusy;
    }
    return with_call(FaultReply(fault.faultcode(), fault.what()), outcome);
  } catch (const std::exception& failure) {
    // The cause goes only to the log; the client gets a fixed message.
    log_(std::string("request failed: ") + failure.what());
    return with_call(FaultReply("Server", "The server could not carry out the request"),
                     CallOutcome::kError);
  }
}

}  // namespace tavrel
