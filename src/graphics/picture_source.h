// Where picture files come from. The readers open files only through PicOpen and ask for
// them with PicExists, so the data-source layer (folders and archives in lookup order) can be
// connected in one place. The default source resolves game names (CP932, '\\' or '/')
// case-insensitively under one host folder.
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
// Null for either restores the default loose-file source.
void PicSetSource(PicOpenFn open, PicExistsFn exists);
// Host folder of the default source (empty: the current folder at first use).
void PicSetBaseFolder(const std::string& host_folder);
// Size of an open file in bytes (-1 when it cannot be told); the position is kept.
long PicFileSize(FILE* file);

// Largest picture (width x height) the readers decode; bigger headers are refused as damaged.
int64_t PicPixelLimit();
void PicSetPixelLimit(int64_t pixels);  // 0 restores the default
constexpr int64_t kPicDefaultPixelLimit = int64_t(8192) * 8192;
