// The mahjong script commands: each loads the bridged state, does its work and stores it back.
#include "mahjong/mahjong.h"

namespace {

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
