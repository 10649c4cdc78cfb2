// Test helpers for the mahjong module: a compact hand notation, a scripted random source, a
// wall laid out by hand and a small script-variable store implementing TMahjongVarAccess.
//
// Hand notation: space-separated tokens. Meld tokens come first in the hand whatever their
// place in the text: "chi:123m", "pon:555z", "kan:1111m" (open kan), "ankan:9999s"; a kan takes
// three slots holding copies 0-2, like a declared kan. Every other token is concealed tiles in
// the usual groups ("123m456p789s11z", z = East South West North white green red, digit 0 = a
// red five, copies 0 and 1); they fill the slots after the melds in written order, so the last
// tile written lands in slot 13 when the hand has 14 tiles; a 13-tile hand gets 600 there.
// Plain tiles take the highest free copy so that a red five appears only when written.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mahjong/mahjong.h"

struct TMjTestHand {
  int32_t tiles[14];
  int32_t meld[14];
  int32_t from[14];
};

// Parses the notation; fails the current test on bad text.
TMjTestHand MjParseHand(const std::string& text);
// Writes a hand into player 0-2 or 3 of the module state.
void MjSetHand(int player, const std::string& text);
// Tile ids of a tile text ("5p" -> 153, "0p" -> 150, "123m" -> 13, 23, 33).
std::vector<int32_t> MjTiles(const std::string& text);
// The module state as at program start, with 4 players and default rule options.
void MjResetState();

// Replaces the random generator while it lives: the numbers given, then `fallback`.
class MjScriptedRandom {
 public:
  explicit MjScriptedRandom(std::vector<int> values, int fallback = 0);
  ~MjScriptedRandom();
  int taken() const { return taken_; }

 private:
  std::vector<int> values_;
  int fallback_;
  int taken_ = 0;
};

// Lays the wall out as given (draw position 0) with counts taken from the tiles.
void MjSetWall(const std::vector<int32_t>& tiles);

// A store of script variables keyed by the CRC-32 of the full name and the scope.
class MjVarStore : public TMahjongVarAccess {
 public:
  struct Var {
    TMahjongVarType type = TMahjongVarType::Int;
    int32_t value = 0;
    std::vector<int32_t> elements;
  };
  void SetInt(const std::string& name, int32_t v, TMahjongVarScope scope = ScopeOf("@"));
  void SetArray(const std::string& name, std::vector<int32_t> v,
                TMahjongVarScope scope = ScopeOf("@"));
  void SetOther(const std::string& name);
  void Remove(const std::string& name);
  int32_t Int(const std::string& name) const;
  const std::vector<int32_t>& Array(const std::string& name) const;
  // Every bridged and result variable, as ints and arrays of the module's capacities (0 each).
  void CreateAll();
  // Hashes looked up, in order.
  std::vector<uint32_t> lookups;

  TMahjongVarRef Find(uint32_t name_hash, TMahjongVarScope scope) override;
  int32_t GetInt(const TMahjongVarRef& ref) override;
  void SetInt(const TMahjongVarRef& ref, int32_t value) override;
  int32_t GetElement(const TMahjongVarRef& ref, uint32_t index) override;
  void SetElement(const TMahjongVarRef& ref, uint32_t index, int32_t value) override;

  static TMahjongVarScope ScopeOf(const std::string& name) {
    return !name.empty() && name[0] == '#' ? TMahjongVarScope::Eternal : TMahjongVarScope::Global;
  }

 private:
  std::map<std::pair<uint32_t, int>, Var> vars_;
  Var* Lookup(const std::string& name);
  const Var* Lookup(const std::string& name) const;
};
