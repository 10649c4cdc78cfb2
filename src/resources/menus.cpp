// The six menu bars as data.
#include "resources/menus.h"

#include <cstring>

namespace {

// Builds each menu bar as a constant array of entries, then gives the arrays names and finds one
// by its name. Three small makers produce the entries, and macros hold the runs of entries that
// several bars share. The nesting exists only as order and depth, so moving an entry can put it
// into another popup. The tables have static storage, so a pointer handed out by the lookup stays
// valid for the whole run.
constexpr TMenuResEntry P(uint8_t depth, const char* text) { return {depth, TMenuResKind::Popup, 0, text, ""}; }
// accel defaults to "" rather than null, so a reader of the table can use the column without a
// null check.
constexpr TMenuResEntry I(uint8_t depth, uint32_t id, const char* text, const char* accel = "") {
  return {depth, TMenuResKind::Item, id, text, accel};
}
constexpr TMenuResEntry S(uint8_t depth) { return {depth, TMenuResKind::Separator, 0, "", ""}; }

// d is the depth of the popup itself and its items get d + 1: with d = 1 the popup sits at depth 1
// and its items at 2. As in the other macros here, the expansion ends without a comma, so the
// place of use supplies it.
#define ZOLVAK_MOVIE_POPUP(d)                                                                  \
  P(d, "ムービー設定(&S)"), I(d + 1, 40053, "DirectShowで再生(&S)"), I(d + 1, 40052, "MCIで再生(&M)"), \
      I(d + 1, 40040, "ムービー禁止(&D)")

#define ZOLVAK_HELP_POPUP \
  P(0, "ヘルプ(&H)"), I(1, 40028, "ヘルプ(&H)"), I(1, 40004, "バージョン情報(&A)..."), I(1, 40037, "エラーログを開く(&E)")

#define ZOLVAK_SCREEN_POPUP                                                                                \
  P(0, "画面設定(&S)"), I(1, 40002, "フルスクリーン(&F)", "F4"), I(1, 40003, "ウインドウ(&W)", "Alt+Enter"), \
      I(1, 40049, "ワイドモード(&M)"), ZOLVAK_MOVIE_POPUP(1), I(1, 40034, "スクリーン詳細設定(&O)...")

// Holds depth 1 items only, so a depth 0 popup has to come directly before it. Leaving the popup
// out lets each bar choose its own title.
#define ZOLVAK_FILE_HEAD                                                                              \
  I(1, 40009, "セーブ(&S)", "F2"), I(1, 40011, "名前を付けてセーブ(&A)", "Alt+F2"), I(1, 40010, "ロード(&O)", "F3"), \
      I(1, 40012, "名前で指定してロード(&L)", "Alt+F3"), S(1), I(1, 40007, "画面の保存(&T)...", "F5"),              \
      I(1, 40039, "ジョイスティック使用(&J)")

#define ZOLVAK_FILE_TAIL I(1, 40017, "タイトルへ戻る(&B)"), I(1, 40001, "終了(&X)", "Alt+F4")

#define ZOLVAK_MAIN_FILE_POPUP                                                                     \
  P(0, "ファイル/設定(&F)"), ZOLVAK_FILE_HEAD, S(1), I(1, 40005, "スピード設定(&P)..."),               \
      I(1, 40006, "サウンド設定(&V)..."), I(1, 40038, "音声個別設定(&C)..."), I(1, 40035, "フォント設定(&F)..."), \
      S(1), ZOLVAK_FILE_TAIL

#define ZOLVAK_MAIN_BAR_HEAD \
  I(0, 40014, "オートプレイ(F6)"), I(0, 40013, "既読スキップ(F7)"), I(0, 40008, "強制スキップ(F8)")

constexpr TMenuResEntry kMain[] = {
    ZOLVAK_MAIN_FILE_POPUP, ZOLVAK_SCREEN_POPUP, ZOLVAK_MAIN_BAR_HEAD, I(0, 40047, "前の選択に戻る(&P)"),
    ZOLVAK_HELP_POPUP,
};

// The screen popup is written out here because this bar has no movie popup: command 40040 sits in
// the file popup instead, and the shared macro would list it a second time.
constexpr TMenuResEntry kExtra[] = {
    P(0, "ファイル/設定(&F)"), ZOLVAK_FILE_HEAD, I(1, 40040, "ムービーを禁止(&M)"), S(1),
    I(1, 40005, "スピード設定(&P)..."), I(1, 40006, "サウンド設定(&V)..."), I(1, 40038, "音声個別設定(&C)..."),
    I(1, 40035, "フォント設定(&F)..."), I(1, 40050, "拡張設定(&E)"), S(1), ZOLVAK_FILE_TAIL,
    P(0, "画面設定(&S)"), I(1, 40002, "フルスクリーン(&F)", "F4"), I(1, 40003, "ウインドウ(&W)", "Alt+Enter"),
    I(1, 40049, "ワイドモード(&M)"), I(1, 40034, "スクリーン詳細設定(&O)..."),
    ZOLVAK_MAIN_BAR_HEAD, I(0, 40047, "前の選択に戻る(&P)"), ZOLVAK_HELP_POPUP,
};

constexpr TMenuResEntry kNoConfig[] = {
    P(0, "ファイル(&F)"), ZOLVAK_FILE_HEAD, S(1), ZOLVAK_FILE_TAIL,
    ZOLVAK_SCREEN_POPUP,
    I(0, 40035, "フォント設定(&O)..."), ZOLVAK_MAIN_BAR_HEAD, I(0, 40030, "設定(F9)"), I(0, 40047, "前の選択に戻る(&P)"),
    ZOLVAK_HELP_POPUP,
};

// Uses all three depths. The second depth 1 popup ends the first one's items, and the help popup
// at depth 0 ends both.
constexpr TMenuResEntry kPiru[] = {
    ZOLVAK_MAIN_FILE_POPUP, ZOLVAK_SCREEN_POPUP, ZOLVAK_MAIN_BAR_HEAD, I(0, 40030, "設定(F9)"),
    P(0, "麻雀設定(&O)"),
    P(1, "麻雀ゲームスピード(S)"), I(2, 40023, "ゆっくり(&0)"), I(2, 40024, "普通(&1)"), I(2, 40025, "せっかち(&2)"),
    I(2, 40026, "瞬時(&3)"),
    P(1, "フリーモード難易度(&L)"), I(2, 40018, "普通(&0)"), I(2, 40019, "ピリ辛(&1)"), I(2, 40020, "大辛(&2)"),
    I(2, 40021, "激辛(&3)"), I(2, 40022, "新宿歌舞伎町(&4)"),
    ZOLVAK_HELP_POPUP,
};

// The shortcut texts differ from the other bars: here F4 saves and F2 goes full screen. The column
// is only text, so the key handling has to agree with it.
constexpr TMenuResEntry kUpa[] = {
    P(0, "ファイル(&F)"), I(1, 40009, "セーブ(&S)", "F4"), I(1, 40010, "ロード(&O)", "F5"), S(1),
    I(1, 40007, "画面の保存(&T)..."), I(1, 40039, "ジョイスティック使用(&J)"), S(1), ZOLVAK_FILE_TAIL,
    P(0, "スクリーン(&S)"), I(1, 40002, "フルスクリーン(&F)", "F2"), I(1, 40003, "ウインドウ(&W)", "Alt+Enter"),
    I(1, 40049, "ワイドモード(&M)"), ZOLVAK_MOVIE_POPUP(1), I(1, 40034, "スクリーン詳細設定(&O)..."),
    I(0, 40035, "フォント(&O)"), I(0, 40030, "コンフィグ(F3)"), I(0, 40014, "オートモード(F6)"), I(0, 40013, "スキップ(F7)"),
    P(0, "ヘルプ(&H)"), I(1, 40042, "ヘルプ(&H)", "F1"), I(1, 40004, "バージョン情報(&A)..."),
    I(1, 40041, "ユーザーサポート(&U)..."), I(1, 40037, "エラーログを開く(&E)"),
};

// Auto play (40014) is in the file popup, so the shared bar head, which also contains it, is not
// used.
constexpr TMenuResEntry kQen[] = {
    P(0, "ファイル(&F)"), I(1, 40009, "セーブ(&S)", "F2"), I(1, 40010, "ロード(&O)", "F3"), S(1),
    I(1, 40014, "オートプレイ", "F6"), I(1, 40030, "コンフィグ(&F)...", "F9"), S(1),
    I(1, 40007, "画面の保存(&T)...", "F5"), I(1, 40039, "ジョイスティック使用(&J)"), I(1, 40040, "ムービーを禁止(&M)"),
    S(1), ZOLVAK_FILE_TAIL,
    I(0, 40045, "Qセーブ(&S)"), I(0, 40046, "Qロード(&L)"), I(0, 40013, "既読スキップ(F7)"),
    I(0, 40008, "強制スキップ(F8)"), I(0, 40047, "前の選択に戻る(&P)"), I(0, 40048, "次の選択に飛ぶ(&N)"),
    ZOLVAK_HELP_POPUP,
};

#undef ZOLVAK_MOVIE_POPUP
#undef ZOLVAK_HELP_POPUP
#undef ZOLVAK_SCREEN_POPUP
#undef ZOLVAK_FILE_HEAD
#undef ZOLVAK_FILE_TAIL
#undef ZOLVAK_MAIN_FILE_POPUP
#undef ZOLVAK_MAIN_BAR_HEAD

// N is deduced from the array, so the count follows when entries are added or removed. Only a
// pointer is kept, so the array must outlive the resource.
template <size_t N>
constexpr TMenuResource Res(const char* name, const TMenuResEntry (&e)[N]) {
  return {name, e, N};
}

const TMenuResource kResources[] = {
    Res("ZOLVAK_MAIN_PIRU", kPiru),         Res("ZOLVAK_MAIN_UPA", kUpa),
    Res("ZOLVAK_MAIN_QEN", kQen),           Res("ZOLVAK_MAIN_NOCONFIG", kNoConfig),
    Res("ZOLVAK_MAIN_EXTRAMENU", kExtra),   Res("ZOLVAK_MAIN", kMain),
};

}  // namespace

const TMenuResource* MenuResourceFind(const char* name) {
  // strcmp must not be given a null pointer, so a null name is answered like an unknown one.
  if (!name) return nullptr;
  // Whole names are compared, case included. "ZOLVAK_MAIN" begins all the other names, so a prefix
  // match would return the wrong bar.
  for (const TMenuResource& r : kResources)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}
