// The open, save and already-open routines of each document type. Each open or save returns
// true when the exchange is over (the dialog closes) and false when the user may choose again
// (the dialog stays open); failures are told to the user, never thrown.
#pragma once

#include <string>

#include "documents/session.h"

namespace norvane {

bool SaveWordFile(const ExchangeContext& context);
bool OpenWordFile(const ExchangeContext& context);
// True (and the document brought to the front) when DocName is open from the work folder.
bool IsDocOpen(const ExchangeContext& context, const std::string& DocName);
bool SaveExcelFile(const ExchangeContext& context);
bool OpenExcelFile(const ExchangeContext& context);
bool IsExcelOpen(const ExchangeContext& context, const std::string& DocName);
bool SavePPTFile(const ExchangeContext& context);
bool OpenPPTFile(const ExchangeContext& context);
bool IsPPTOpen(const ExchangeContext& context, const std::string& DocName);
// PDF documents are neither opened nor saved: both return false and leave everything as it is.
bool SaveAcrobatFile(const ExchangeContext& context);
bool OpenAcrobatFile(const ExchangeContext& context);

}  // namespace norvane
