// What the Zanbolo game registers, as the story checker needs to know it: its commands and
// what they name, the five opponents and their pictures, the sounds of a battle, and the
// text window's width and font.
#pragma once

#include "ScriptLint.h"
#include "ShiftJis.h"
#include "UnitBattle.h"

inline TLintRules ZanboloLintRules() {
    TLintRules rules;
    rules.Commands = {
        {"#midi", TLintRules::argFile, ""},
        {"#wave", TLintRules::argFile, ""},
        {"#battle", TLintRules::argOpponent, ""},
        {"#chara", TLintRules::argFile, ".bmp"},
    };
    for (const TOpponent& o : Opponents) rules.Opponents.push_back({o.Name, o.ImageName});
    for (const std::string& hand : HandWord) rules.OpponentPictureSuffixes.push_back(hand + ".bmp");
    rules.BattleFiles = {"dun.wav", "kin.wav", "zurl.wav", "break.wav", "weak.wav"};
    rules.TextWindowWidth = 300;
    rules.TextFont.Height = 20;
    rules.TextFont.Style = TFontStyles{fsBold};
    return rules;
}
