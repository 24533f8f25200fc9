// PDF documents are listed by the server but neither opened nor saved here: both routines leave
// everything, the dialog included, as it is.
#include "documents/routines.h"

namespace norvane {

void SaveAcrobatFile() {}
void OpenAcrobatFile() {}

}  // namespace norvane
