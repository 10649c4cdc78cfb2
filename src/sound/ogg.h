// Ogg Vorbis stream decoder: one TOggDecoder per playing Ogg stream, decoding through
// libvorbisfile over callbacks that read the compressed data straight from the file holding
// it (a loose file or an archive member), a bounded piece at a time, opening and closing the
// file on every read. At the end of the data it takes a queued replacement, enters the loop
// part, restarts or ends, as the WAV reader does. Runs on the feeder (stream.h), called from
// StreamFill; the tests, the fuzz target and the benchmark open files directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/dsound.h"

struct TStream;
struct TOggDecoder;

// 0 opened; -1 the name holds no ".ogg"; 1 the file was not found or its headers were refused.
int OggStreamOpen(TStream* s);
// The same for the named file and loop part (a WAV stream going on in Ogg); an Ogg decoder the
// stream had is closed when the new one opens.
int OggStreamOpenNamed(TStream* s, const std::string& name, const std::string& loop_name);
// A decoder over a data file by name (looked up in the data sources), or null.
TOggDecoder* OggOpen(const std::string& name, const std::string& loop_name, int loop);
// A decoder over a whole host file (tests, fuzz, benchmark), or null.
TOggDecoder* OggOpenHostFile(const std::string& path, int loop);
// Reads the headers of the current file from its start: 0 ready, 1 failure.
int OggReadHeaders(TOggDecoder* d);
void OggQueueReplace(TOggDecoder* d, const std::string& name, const std::string& loop_name, int queued_loop);
int OggGetFormat(const TOggDecoder* d, TDsWaveFormat* out);  // 0; -1 without a decoder
// Decodes at least `request` bytes of interleaved 16-bit PCM into out (replacing its
// contents), except at the end of data that does not loop; answers the bytes delivered.
uint32_t OggRead(TOggDecoder* d, uint32_t request, std::vector<uint8_t>* out);
// The end flag: 1 from the first end of the data on (each restart, each replacement), 0 again
// after entering the loop part or a queued replacement; -1 without a decoder.
int OggAtEnd(const TOggDecoder* d);
// The data of a file that does not loop has been decoded to its end (silence from now on).
bool OggFinished(const TOggDecoder* d);
// Whether the last OggRead took the queued replacement (cleared by the call that asks) and
// its loop flag.
bool OggTakeSwitched(TOggDecoder* d, int* loop);
// The decoder can go no further (headers of the next file refused, or a looping file without
// audio): it delivers silence and the stream must stop.
bool OggFailed(const TOggDecoder* d);
void OggClose(TOggDecoder* d);

// One float sample to 16 bits: times 32,767, truncated toward zero, limited to 16 bits.
int16_t OggSampleToPcm(float sample);
