// The one random generator of the program: the classic 15-bit linear congruential generator
// (state = state * 214013 + 2531011; result = (state >> 16) & 0x7FFF), seeded once at
// start-up. Thread ids, random commands, mosaic and mahjong all draw from it, so a seed (or a
// scripted source in tests) reproduces a run.
#pragma once
#include <cstdint>
#include <functional>

void RandomSeed(uint32_t seed);
// Next number, 0 ... 32767.
int RandomNext();
uint32_t RandomState();
// Replaces the generator with a source (tests); an empty function restores the generator.
void RandomSetSource(std::function<int()> source);
