// Transparent huge pages for large fresh buffers.
#pragma once

#include <cstddef>

namespace norvane {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge pages; fresh
// 4 KiB pages cost a fault each, which dominates the time of work on large documents. Advice only:
// a kernel without transparent huge pages refuses it and nothing changes.
void AdviseHugePages(void* data, std::size_t size);

}  // namespace norvane
