// Host of the test programs' shared precompiled header (see tests/CMakeLists.txt); it does
// nothing itself.
int main() { return 0; }
