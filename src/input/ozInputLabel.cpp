/*
 * Turns the numbers of input devices into text for log lines, by looking each one up in a constant
 * table of value and text rows. The four one-line label functions hand the whole number to
 * table_name with their own table. device_description works in two steps instead: it splits the
 * type word into bytes, finds the row of the type, then searches from that row on for the subtype.
 * Each table opens with a kNone row that holds g_undefine_text. The tables are constant, so the
 * calls need no particular order.
 */
#include "input/ozInputLabel.h"

namespace {
// All 32 bits set, which is -1 as an int32_t. No other row in the tables below has this value, so
// row 0 cannot be mistaken for a real entry.
constexpr int32_t kNone = int32_t(0xFFFFFFFFu);
// Rows hold signed values, and a constant from 0x80000000 up does not fit int32_t, so braces would
// reject it as narrowing without this cast. 0xFF004400 turns negative here, and the label
// functions cast their argument the same way, so both sides still match.
int32_t word(uint32_t value) { return int32_t(value); }
}  // namespace

// Keyed by semantic, not by input code. A semantic of kActions need not have a row: 0xFF004408,
// for one, has none and so no name of its own here. The row count is repeated in the header and
// must change with it.
const ozKeyword g_action_label_table[22] = {
    {kNone, g_undefine_text},
    {word(0x05008A01u), "aileron"},
    {word(0x05010A02u), "elevator"},
    {word(0x05039203u), "throttle"},
    {word(0x05024A04u), "rudder"},
    {word(0x05000C01u), "gun"},
    {word(0x05004C09u), "missile"},
    {word(0x05004601u), "view"},
    {word(0x0503D4E0u), "view reset"},
    {word(0x05006405u), "view six"},
    {word(0x0507C4E0u), "view up"},
    {word(0x0507C4E8u), "view down"},
    {word(0x0507C4E4u), "view left"},
    {word(0x0507C4ECu), "view right"},
    {word(0xFF004400u), "aileron left"},
    {word(0xFF004401u), "aileron right"},
    {word(0xFF004402u), "elevator down"},
    {word(0xFF004403u), "elevator up"},
    {word(0xFF004404u), "rudder left"},
    {word(0xFF004405u), "rudder right"},
    {word(0xFF004406u), "throttle down"},
    {word(0xFF004407u), "throttle up"},
};

// Keyed by the input codes that kActions delivers, so 12 reads "gun" whichever of its semantics
// produced it. Rows are not in numeric order, and some delivered codes, such as 33, have no row.
const ozKeyword g_config_item_table[41] = {
    {kNone, g_undefine_text},    {14, "aileron"},           {15, "elevator"},
    {16, "rudder"},              {17, "throttle"},          {12, "gun"},
    {13, "missile"},             {18, "digital_aileron"},   {19, "digital_elevator"},
    {20, "digital_rudder"},      {21, "digital_throttle"},  {22, "aileron_left"},
    {23, "aileron_right"},       {24, "elevator_down"},     {25, "elevator_up"},
    {26, "rudder_left"},         {27, "rudder_right"},      {28, "throttle_down"},
    {29, "thtottle_up"},         {32, "glance_hat"},        {38, "glance_reset"},
    {39, "glance_six"},          {34, "glance_down"},       {35, "glance_up"},
    {36, "glance_left"},         {37, "glance_right"},      {30, "glance_up/down"},
    {31, "glance_left/right"},   {41, "radar_down"},        {40, "radar_up"},
    {42, "eye_logitude"},        {43, "eye_latitude"},      {44, "eye_distance"},
    {45, "gaze_logitude"},       {46, "gaze_latitude"},     {47, "gaze_distance"},
    {48, "x_position"},          {49, "y_position"},        {50, "z_position"},
    {83, "escape"},              {84, "always"},
};

// Zero is a real value here, with the text "umpd", so it cannot serve as the mark of the undefined
// row.
const ozKeyword g_mapping_way_table[8] = {
    {kNone, g_undefine_text}, {2, "apqsd"}, {0x20, "dflt"}, {word(0x80000000u), "err"},
    {4, "hw_app"},            {8, "hw_dflt"}, {0, "umpd"},  {1, "usr_cfg"},
};

// Keyed by byte offset: entries below 0x30 lie four apart, the "jb" entries from 0x30 on lie one
// apart. They are the offsets that code_of_offset writes in decimal, 0x30 being its 48.
// ozJoystick::read asks this table for every device type, so a mouse or keyboard offset gets the
// joystick name of the same number.
const ozKeyword g_joystick_object_table[21] = {
    {kNone, g_undefine_text}, {0x30, "jb0"}, {0x31, "jb1"}, {0x32, "jb2"}, {0x33, "jb3"}, {0x34, "jb4"},
    {0x35, "jb5"},            {0x36, "jb6"}, {0x37, "jb7"}, {0x20, "jp0"}, {0x24, "jp1"}, {0x28, "jp2"},
    {0x2C, "jp3"},            {0x0C, "jrx"}, {0x10, "jry"}, {0x14, "jrz"}, {0x00, "jx "}, {0x04, "jy "},
    {0x08, "jz "},            {0x18, "js0"}, {0x1C, "js1"},
};

// Each type, then the subtypes defined for it.
const ozKeyword g_device_type_table[70] = {
    {kNone, g_undefine_text},
    {0x18, "対面型のアクション ゲーム デバイス。次のサブタイプが定義される。 "},
    {0x01, "アクション マッピング対象のデバイス オブジェクトの最小数を指定しないデバイス。 "},
    {0x04, "対面型のシューティング ゲーム用に設計されたデバイス。 "},
    {0x03, "6 段階 (3 つの横方向軸と 3 つの回転軸) の自由を備えたデバイス。 "},
    {0x02, "不明なサブタイプ。 "},
    {0x11, "別のカテゴリに分類されないデバイス。 "},
    {0x19, "アプリケーションのコンテキストから別タイプのデバイスの制御に使用される入力デバイス。次のサブタイプが定義される。 "},
    {0x03, "通信の選択に使用されるコントロール。 "},
    {0x04, "デフォルトの構成を使用する必要があり、マッピングを変更できないデバイス。 "},
    {0x02, "不明なサブタイプ。 "},
    {0x16, "ステアリング用デバイス。次のサブタイプが定義される。 "},
    {0x02, "単一の軸からアクセルとブレーキ ペダルの値を報告するステアリング デバイス。 "},
    {0x03, "別々の軸からアクセルとブレーキ ペダルの値を報告するステアリング デバイス。 "},
    {0x05, "ハンドヘルドのステアリング デバイス。 "},
    {0x01, "アクション マッピング対象のデバイス オブジェクトの最小数を指定しないステアリング デバイス。 "},
    {0x04, "別々の軸からアクセル、ブレーキ、およびクラッチ ペダルの値を報告するステアリング デバイス。 "},
    {0x17, "フライト シミュレーション用コントローラ。次のサブタイプが定義される。 "},
    {0x01, "アクション マッピング対象のデバイス オブジェクトの最小数を指定しないフライト コントローラ。 "},
    {0x04, "模型飛行機のリモート コントロールに基づくフライト デバイス。 "},
    {0x02, "ジョイスティック。 "},
    {0x03, "操縦輪。 "},
    {0x15, "ゲームパッド。次のサブタイプが定義される。 "},
    {0x01, "アクション マッピング対象のデバイス オブジェクトの最小数を指定しないゲームパッド。 "},
    {0x02, "アクション マッピング対象のデバイス オブジェクトの最小数を指定しない標準ゲームパッド。 "},
    {0x03, "コントローラの姿勢から x 軸と y 軸のデータを報告するゲームパッド。 "},
    {0x14, "ジョイスティック。次のサブタイプが定義される。 "},
    {0x01, "アクション マッピング対象のデバイス オブジェクトの最小数を指定しないジョイスティック。 "},
    {0x02, "アクション マッピング対象のデバイス オブジェクトの最小数を指定する標準ジョイスティック。 "},
    {0x13, "キーボードまたはキーボード類似デバイス。次のサブタイプが定義される。 "},
    {0x00, "サブタイプは確定できない。 "},
    {0x01, "IBM PC/XT 83 キー キーボード "},
    {0x02, "Olivetti 102 キー キーボード "},
    {0x03, "IBM PC/AT 84 キー キーボード "},
    {0x04, "IBM PC 拡張 101/102 キー式キーボードまたは Microsoft ナチュラル キーボード "},
    {0x05, "Nokia 1050 キーボード "},
    {0x06, "Nokia 9140 キーボード "},
    {0x07, "日本語 NEC PC98 キーボード "},
    {0x08, "日本語 NEC PC98 ラップトップ キーボード "},
    {0x09, "日本語 NEC PC98 106 キー キーボード "},
    {0x0A, "日本語 106 キー キーボード "},
    {0x0B, "日本語 AX キーボード "},
    {0x0C, "日本語 J3100 キーボード "},
    {0x12, "マウスまたはマウス類似デバイス (トラックボールなど)。次のサブタイプが定義される。 "},
    {0x06, "絶対軸データを返すマウス。 "},
    {0x03, "フィンガースティック。 "},
    {0x04, "タッチパッド。 "},
    {0x05, "トラックボール。 "},
    {0x02, "従来型マウス。 "},
    {0x01, "サブタイプは確定できない。 "},
    {0x1B, "リモート コントロール デバイス。次のサブタイプが定義される。 "},
    {0x02, "サブタイプは確定できない。 "},
    {0x1A, "スクリーン ポインタ。次のサブタイプが定義される。 "},
    {0x02, "不明なサブタイプ。 "},
    {0x03, "ライト ガン。 "},
    {0x04, "ライト ペン。 "},
    {0x05, "タッチ スクリーン。 "},
    {0x1C, "ホイールと共に使用するペダルなど、アプリケーションのメイン コントロールに適さない機能を備えた特殊デバイス。次のサブタイプが定義される。 "},
    {0x03, "2 次的ハンドヘルド コントローラ。 "},
    {0x0A, "主機能として、単一の軸からアクセルとブレーキ ペダルの値を報告するデバイス。 "},
    {0x0B, "主機能として、別々の軸からアクセルとブレーキ ペダルの値を報告するデバイス。 "},
    {0x05, "手の移動を追跡するデバイス。 "},
    {0x04, "頭の移動を追跡するデバイス。 "},
    {0x0D, "方向舵ペダルを備えたデバイス。 "},
    {0x07, "軸からギア選択を報告するデバイス。 "},
    {0x06, "ボタン状態からギア選択を報告するデバイス。 "},
    {0x09, "主機能として、2 つ以上のスロットル値を報告するデバイス。その他のコントロールを持つ場合がある。 "},
    {0x0C, "主機能として、別々の軸からアクセル、ブレーキ、およびクラッチ ペダルの値を報告するデバイス。 "},
    {0x08, "主機能として、単一のスロットル値を報告するデバイス。その他のコントロールを持つ場合がある。 "},
    {0x02, "不明なサブタイプ。"},
};

const char* action_label(uint32_t semantic) { return table_name(g_action_label_table, int32_t(semantic)); }
const char* config_item_label(uint32_t code) { return table_name(g_config_item_table, int32_t(code)); }
const char* mapping_way_label(uint32_t how) { return table_name(g_mapping_way_table, int32_t(how)); }
const char* joystick_object_label(uint32_t offset) { return table_name(g_joystick_object_table, int32_t(offset)); }

// Both out pointers are written on every path without a null test, so the caller must pass two
// valid ones. For 0x0215 the type is 0x15 and the subtype 0x02: the search starts at the gamepad
// row and reaches the standard gamepad text two rows further on.
void device_description(uint32_t type_word, const char** type_text, const char** subtype_text) {
    const int32_t type = int32_t(type_word & 0xFF);
    const int32_t subtype = int32_t((type_word >> 8) & 0xFF);
    constexpr int kRows = int(sizeof g_device_type_table / sizeof g_device_type_table[0]);
    // Only the rows of types (0x11 .. 0x1C) name a type.
    int row = -1;
    // Subtype rows use 0x00 to 0x0D and share the value column with the types. Without this range
    // a type byte of 0x03 would stop at some subtype's row.
    if (type >= 0x11 && type <= 0x1C) {
        for (int i = 1; i < kRows; ++i) {
            // Each type has exactly one row, so the first hit is the right one; its position
            // matters because the type's subtypes follow it.
            if (g_device_type_table[i].value == type) {
                row = i;
                break;
            }
        }
    }
    if (row < 0) {
        *type_text = g_undefine_text;
        *subtype_text = g_undefine_text;
        return;
    }
    *type_text = g_device_type_table[row].name;
    *subtype_text = table_name(kRows - row, g_device_type_table + row, subtype);
}
