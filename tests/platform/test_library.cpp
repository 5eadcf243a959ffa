// A tiny shared library that the platform tests load by path and by name.
extern "C" int mox_test_answer(int x) { return x * 2 + 1; }
