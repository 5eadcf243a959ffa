/*
 * Hands out zero-filled blocks and keeps atomic totals of what is live. The caller gets a pointer
 * just past a hidden header, and freeing steps back over it, so a block from here must be released
 * with xml_mem_free and never with plain free.
 */
#include "xml/xml_mem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long long> live_blocks{0};
std::atomic<long long> live_bytes{0};

// Each block carries its size in front, so that freeing it can correct the byte counter.
constexpr size_t header_size = alignof(std::max_align_t);

} // namespace

void* xml_mem_alloc(size_t size) {
    // The 1 GiB cap also keeps header_size + size from overflowing.
    if (size > (size_t(1) << 30)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, header_size + size));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    ++live_blocks;
    live_bytes += static_cast<long long>(size);
    return block + header_size;
}

void xml_mem_free(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - header_size;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    --live_blocks;
    live_bytes -= static_cast<long long>(size);
    std::free(block);
}

long long xml_mem_live_blocks() { return live_blocks; }
long long xml_mem_live_bytes() { return live_bytes; }
