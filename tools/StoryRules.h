// What the Zanbolo game registers, as the story checker needs to know it: its commands and
// what they name, the five opponents and their pictures, the sounds of a battle, and the
// text window's width and font.
#pragma once

#include "ScriptLint.h"
#include "ShiftJis.h"

inline TLintRules ZanboloLintRules() {
    TLintRules rules;
    rules.Commands = {
        {"#midi", TLintRules::argFile, ""},
        {"#wave", TLintRules::argFile, ""},
        {"#battle", TLintRules::argOpponent, ""},
        {"#chara", TLintRules::argFile, ".bmp"},
    };
    const std::string right = Utf8ToCp932("右"), cat = Utf8ToCp932("猫");
    rules.Opponents = {
        {"Oskaret", right}, {"Dalvoun", right}, {"Ismerth", right},
        {"Kaprel", right},  {"Bruvenna", cat},
    };
    for (const char* hand : {"グー.bmp", "チョキ.bmp", "パー.bmp"})
        rules.OpponentPictureSuffixes.push_back(Utf8ToCp932(hand));
    rules.BattleFiles = {"dun.wav", "kin.wav", "zurl.wav", "break.wav", "weak.wav"};
    rules.TextWindowWidth = 300;
    rules.TextFont.Height = 20;
    rules.TextFont.Style = TFontStyles{fsBold};
    return rules;
}
