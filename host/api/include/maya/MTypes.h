// Basic types and export markers shared by the API headers.
#pragma once

#include <cstdint>

#define MAYA_API_VERSION 20190300

#include <maya/MApiNamespace.h>

#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#define MLIBRARY_EXPORT __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#define MLIBRARY_EXPORT __attribute__((visibility("default")))
#endif

typedef std::int64_t MInt64;
typedef std::uintptr_t MUintPtrSz;
typedef MUintPtrSz MCallbackId;
