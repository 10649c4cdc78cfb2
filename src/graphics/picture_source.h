// Where picture files come from. The readers open files only through PicOpen and ask for
// them with PicExists. By default these are the data sources (Ffopen and ArcExists: folders
// and archives in lookup order); tools may read loose files under one host folder instead,
// and tests and fuzz targets put a source of their own in place.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

using PicOpenFn = FILE* (*)(const char* name);
using PicExistsFn = int (*)(const char* name);

// Opens a data file for reading ("rb"); null when it is not there.
FILE* PicOpen(const char* name);
// 1 when the data file exists.
int PicExists(const char* name);
// Null for either restores the data sources.
void PicSetSource(PicOpenFn open, PicExistsFn exists);
// Reads loose files under a host folder (names resolved case-insensitively) from now on.
void PicSetBaseFolder(const std::string& host_folder);
// Bytes from the stream's position to its end (-1 when it cannot be told); the position is
// kept. Archive member streams count to the member's end.
long PicFileSize(FILE* file);

// Largest picture (width x height) the readers decode; bigger headers are refused as damaged.
int64_t PicPixelLimit();
void PicSetPixelLimit(int64_t pixels);  // 0 restores the default
constexpr int64_t kPicDefaultPixelLimit = int64_t(8192) * 8192;
