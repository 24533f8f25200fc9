#include "server/soap_service.h"

#include <optional>

#include "server/server_fault.h"
#include "server/soap_envelope.h"

namespace tavrel {

namespace {

// SOAP 1.1 lets the SOAPAction header be quoted.
bool IsOurSoapAction(std::string_view action) {
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"') {
    action = action.substr(1, action.size() - 2);
  }
  return action == kSoapAction;
}

}  // namespace

SoapReplyMessage FaultReply(const std::string& faultcode, const std::string& faultstring) {
  return {500, BuildSoapFault(faultcode, faultstring), std::nullopt};
}

SoapService::SoapService(Repository& store, UserStore& users, std::size_t memory_budget,
                         LogSink log)
    : dispatcher_(store, users), budget_(memory_budget), log_(std::move(log)) {}

SoapReplyMessage SoapService::Handle(std::string_view soap_action, RequestBody body,
                                     std::string_view client_address) {
  try {
    if (!IsOurSoapAction(soap_action)) {
      throw ServerFault(
          "Missing or unknown SOAPAction header; expected " + std::string(kSoapAction),
          ServerFault::Code::kClient);
    }
    // The parse works in place, and an argument in several pieces is joined into one more
    // copy: twice the body at most. Bodies kept in memory are small enough to go without a
    // share, so that a call never waits behind large bodies for one.
    std::optional<MemoryBudget::Lease> lease;
    if (body.size() > RequestBody::kInMemoryBytes) lease.emplace(budget_, 2 * body.size());
    std::string text = body.Take();
    const SoapCall call(text);
    Answer answer = dispatcher_.Handle(call.request(), call.content(), client_address);
    if (answer.document) return {200, {}, DocumentReply(std::move(*answer.document))};
    return {200, BuildSoapReply(answer.text), std::nullopt};
  } catch (const ServerFault& fault) {
    return FaultReply(fault.faultcode(), fault.what());
  } catch (const std::exception& failure) {
    log_(std::string("request failed: ") + failure.what());
    return FaultReply("Server", "The server could not carry out the request");
  }
}

}  // namespace tavrel
