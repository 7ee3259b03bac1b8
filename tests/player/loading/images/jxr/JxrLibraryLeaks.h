#pragma once
// libjxr's decoder of an interleaved alpha codestream (uAlphaMode 2) never
// frees its alpha context: ImageStrDecTerm leaves the context made by
// ImageStrDecInit (about 40 KB) and that context's lookup tables behind, once
// per image. JxrDecApp leaks the same blocks. Leak checking passes over
// exactly those two allocation sites. Include in one file per executable.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:ImageStrDecInit\nleak:initLookupTables\n";
}
