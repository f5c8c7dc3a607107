// Linked into the test programs that host the browser engine. The engine
// frees some of its own objects through a pointer to a smaller base
// (AddressSanitizer's new-delete-type-mismatch, inside libQt6WebEngineCore)
// as soon as a page is closed. That one check is off by default in these
// programs only; every other check stays on, and ASAN_OPTIONS can still
// turn it back on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
