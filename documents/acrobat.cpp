// PDF documents are listed by the server but neither opened nor saved here: both routines leave
// everything, the dialog included, as it is.
#include "documents/routines.h"

namespace norvane {

bool SaveAcrobatFile(const ExchangeContext&) {
  return false;
}
bool OpenAcrobatFile(const ExchangeContext&) {
  return false;
}

}  // namespace norvane
