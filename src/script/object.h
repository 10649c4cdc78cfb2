// Loaded script objects: one code block, its table of functions by name hash and an entry
// function. Objects are loaded by name from the data sources on first use (a changed loose file
// is loaded again into the same record), are shared by every script thread and stay loaded until
// shutdown. This module keeps the object list, finds the object that holds a code position,
// parses object images, resolves function hashes for the call opcodes (through a table of
// resolved functions that the call operand's cache word indexes) and carries out the object
// commands (call, jump, restart). Used by the interpreter, the run loop, hooks and error reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/object_format.h"

struct TReadMark;

struct TObjFunction {
  uint32_t hash;
  uint32_t offset;
};

struct TObject {
  char name[kObjNameMax + 1];  // base name with extension, upper case
  int64_t file_time;
  uint32_t name_hash;
  int32_t function_count;
  int32_t code_size;
  int32_t entry;  // -1 = none
  int32_t line_count;
  TReadMark* read_marks;
  TObjFunction* functions;
  uint8_t* code;  // writable: operands cache values in it
  TObject* next;
};

// The name rules: the base name without drive, folder and extension, ".zvo" appended, upper case
// (system case mapping). A name that would not fit the name field is reported and cut.
std::string ObjectNameRules(const char* name);
// Finds the object by name (after the name rules) in the list, without loading; null if absent.
TObject* ObjectFind(const char* name);
// Returns the loaded object, loading it, or reloading it when its loose file's time changed. A
// missing or damaged file shows the load-failure box until Retry succeeds; Cancel ends the program.
TObject* ObjectLoad(const char* name);
// As ObjectLoad without the failure box: null when the object cannot be had (a loaded object
// whose file cannot be read again is reused as it is). Used for names read from save files.
TObject* ObjectLoadQuiet(const char* name);
// ObjectLoad, then the current thread is reset and continues at the object's entry (reported
// when it has none: the thread then ends instead of running from an invalid position).
void ObjectRunEntry(const char* name);

// Parses an object image (field by field, every size checked) into a new object linked at the
// head of the list. The scrambled form is unscrambled. On failure returns null and says why
// in *error (when given). The name is used as given (the loader applies the name rules).
TObject* ObjectLoadImage(const char* name, const uint8_t* data, size_t size,
                         std::string* error = nullptr);
// Parses into an existing record (reload): its old function table and code are replaced.
bool ObjectParseInto(TObject* obj, const uint8_t* data, size_t size, std::string* error);
void ObjectFreeAll();
TObject* ObjectListHead();
TObject* ObjectFindByCode(const uint8_t* code);
// The code block that holds the position: a loaded object's, or one that a reload replaced
// (kept until ObjectFreeAll, so that frames still running in it finish there).
bool ObjectCodeRange(const uint8_t* code, const uint8_t** begin, const uint8_t** end);
TObject* ObjectFindCurrent();
// Entry position of the object, or null without one.
uint8_t* ObjectEntry(TObject* obj);
// The code address of a function: the current object first, then every object newest first.
// A hash no object defines is reported until Cancel ends the program.
uint8_t* VmFindFunction(uint32_t hash);
// Without the report: null when no object defines it.
uint8_t* VmFindFunctionQuiet(uint32_t hash);

// The lookup as if the current frame stood in obj: obj first, then every object newest first;
// a missing function is reported as VmFindFunction reports it.
uint8_t* ObjectFindFunctionFrom(TObject* obj, uint32_t hash);

// Registers the object commands (call, jump, restart, read-mark test).
void ObjectCommandsRegister();

// Call caches: the cache word of a call operand holds 1 + an index into the table of resolved
// functions. A word that does not name a live entry for the same hash is ignored.
uint32_t ObjectCacheFunction(uint32_t hash, TObject* obj, uint32_t offset);
uint8_t* ObjectCachedFunction(uint32_t cache, uint32_t hash);
// A reload makes every cache entry of the object stale.
void ObjectInvalidateCaches(TObject* obj);
