// One SOAP call from a received body to its reply, apart from any connection: the part of the
// server that runs on worker threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/document_reply.h"
#include "server/envelope_stream.h"
#include "server/repository.h"
#include "server/request_body.h"
#include "server/request_dispatch.h"
#include "server/server_log.h"
#include "server/server_metrics.h"
#include "server/user_store.h"

namespace tavrel {

struct SoapReplyMessage {
  unsigned status = 200;
  std::string body;                       // the whole reply, unless document is set
  std::optional<DocumentReply> document;  // getContent: the reply made while it is sent
  CallRecord call;                        // operation, user and outcome; no sizes nor times
};

class SoapService {
 public:
  // memory_budget: bytes that the bodies being parsed may take together.
  // metrics, when given, counts store errors and waits for the budget.
  SoapService(Repository& store, UserStore& users, std::size_t memory_budget, LogSink log,
              ServerMetrics* metrics = nullptr);

  // Answers one call: soap_action is the SOAPAction header, client_address the peer. Every
  // failure becomes a SOAP fault (status 500); never throws.
  SoapReplyMessage Handle(std::string_view soap_action, EnvelopeStream body,
                          std::string_view client_address);

 private:
  RequestDispatcher dispatcher_;
  MemoryBudget budget_;
  LogSink log_;
  ServerMetrics* metrics_;
};

// The fault reply (status 500) for a ServerFault thrown while the body was still arriving;
// its outcome is kMalformed for a Client fault, else kError.
SoapReplyMessage FaultReply(const std::string& faultcode, const std::string& faultstring);

}  // namespace tavrel
