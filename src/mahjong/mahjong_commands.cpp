// The mahjong script commands: each loads the bridged state, does its work and stores it back.
#include "mahjong/mahjong.h"

namespace {

// Runs the script commands of the mahjong module on its shared state. Frame loads the bridged
// state, calls the work, stores the state and only then returns the work's result, so changes made
// by the work reach the script side. The work takes no arguments: commands without parameters pass
// a function directly, and the others wrap their arguments in a lambda. The kan check is the one
// command that does not go through Frame.
template <class Work>
int32_t Frame(Work work) {
  MahjongLoadState();
  int32_t r = work();
  MahjongStoreState();
  return r;
}

}  // namespace

int32_t MahjongCmdWallShuffle() { return Frame(MahjongWallShuffle); }
int32_t MahjongCmdSeatWinds() { return Frame(MahjongSeatWinds); }
int32_t MahjongCmdSortHand(int32_t player) {
  return Frame([player] { return MahjongSortHand(player); });
}
int32_t MahjongCmdDealOwnHand() { return Frame(MahjongDealOwnHand); }
int32_t MahjongCmdOwnTumo() { return Frame(MahjongOwnTumo); }
int32_t MahjongCmdTumo() { return Frame(WallDraw); }
int32_t MahjongCmdTumoKind(int32_t kind) {
  return Frame([kind] { return WallDrawKind(kind); });
}
// Frame needs a number to return, so the lambda supplies 0 after the tile has gone back.
int32_t MahjongCmdReturnTile(int32_t tile) {
  return Frame([tile] {
    WallReturnTile(tile);
    return 0;
  });
}
int32_t MahjongCmdAddDora() { return Frame(MahjongAddDora); }
int32_t MahjongCmdOwnWinCheck() { return Frame(MahjongOwnWinCheck); }
int32_t MahjongCmdComWinCheck(int32_t player) {
  return Frame([player] { return MahjongComWinCheck(player); });
}
int32_t MahjongCmdYakuExport() { return Frame(MahjongYakuExport); }
int32_t MahjongCmdReachCheck() { return Frame(MahjongReachCheck); }
// Loads but does not store: MahjongKanCheck only answers a question, and the trial hand it builds
// in riichi is put back before it returns. A change that makes the check alter the state would
// need Frame here, or the alteration would not be stored.
int32_t MahjongCmdKanCheck(int32_t mode) {
  MahjongLoadState();
  return MahjongKanCheck(mode);
}
int32_t MahjongCmdKan(int32_t player, int32_t tile) {
  return Frame([=] { return MahjongKan(player, tile); });
}
int32_t MahjongCmdPon(int32_t player, int32_t tile) {
  return Frame([=] { return MahjongPon(player, tile); });
}
int32_t MahjongCmdChi(int32_t player, int32_t tile, int32_t low) {
  return Frame([=] { return MahjongChi(player, tile, low); });
}
int32_t MahjongCmdFuritenCheck(int32_t player) {
  return Frame([=] { return MahjongIsFuriten(player); });
}
int32_t MahjongCmdTenpaiCheck(int32_t player) {
  return Frame([=] { return MahjongTenpaiCheck(player); });
}
int32_t MahjongCmdExhaustiveDraw() { return Frame(MahjongExhaustiveDraw); }
int32_t MahjongCmdComSeedHands() { return Frame(SeedComHands); }
int32_t MahjongCmdComTumo(int32_t player) {
  return Frame([=] { return MahjongComTumo(player); });
}
int32_t MahjongCmdComDiscardSlot(int32_t player) {
  return Frame([=] { return MahjongComDiscardSlot(player); });
}
int32_t MahjongCmdComDiscard(int32_t player, int32_t tile) {
  return Frame([=] { return MahjongComDiscard(player, tile); });
}
int32_t MahjongCmdComRebuildHand(int32_t player) {
  return Frame([=] { return MahjongComRebuildHand(player); });
}
int32_t MahjongCmdComRestoreHand(int32_t player) {
  return Frame([=] { return MahjongComRestoreHand(player); });
}
int32_t MahjongCmdComPon(int32_t player) {
  return Frame([=] { return ComPonDecide(player); });
}
int32_t MahjongCmdComChi(int32_t player) {
  return Frame([=] { return ComChiDecide(player); });
}
