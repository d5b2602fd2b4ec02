// Allocation failure is part of what these tests check. Under AddressSanitizer an allocation that
// cannot be had then fails as it does in a normal build, instead of ending the test program.
// (The sanitizer looks this function up by name, so it must be visible.)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
