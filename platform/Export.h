// Marks the two C entry points the host looks up by name. The library is built
// with hidden visibility, so nothing else leaves it.
#pragma once

#ifdef _WIN32
#define QG_EXPORT extern "C" __declspec(dllexport)
#else
#define QG_EXPORT extern "C" __attribute__((visibility("default")))
#endif
