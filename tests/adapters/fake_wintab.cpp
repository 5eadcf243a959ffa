// A library exporting the tablet interface's entry points and claiming a tablet is present. The
// adapter must never load it, whatever it is named and wherever it lies.
#include <cstdint>

extern "C" {
unsigned WTInfoA(unsigned, unsigned, void*) { return 1; }
void* WTOpenA(void*, void*, int) { return reinterpret_cast<void*>(1); }
int WTGetA(void*, void*) { return 1; }
int WTQueueSizeSet(void*, int) { return 1; }
int WTClose(void*) { return 1; }
int WTPacketsGet(void*, int, void*) { return 0; }
int WTOverlap(void*, int) { return 1; }
}
