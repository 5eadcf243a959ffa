#pragma once
#include <cstddef>

// The counted allocator of the settings reader: every node and buffer is one zero-filled block,
// and two counters follow the live blocks and bytes.

void* xml_mem_alloc(size_t size);
void xml_mem_free(void* block);

long long xml_mem_live_blocks();
long long xml_mem_live_bytes();
