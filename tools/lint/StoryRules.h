// The Zanbolo game's rules as the story checker takes them: its commands and what they
// name, the five opponents and their pictures, the sounds of a battle, and the text
// window's width and font, all read from the game's own tables.
#pragma once

#include "GameRules.h"
#include "ScriptLint.h"
#include "UnitBattle.h"

inline TLintRules ZanboloLintRules() {
    TLintRules rules;
    for (const TStoryCommand& command : kStoryCommands) {
        switch (command.Argument) {
            case TStoryCommand::DataFile:
                rules.Commands.push_back({command.Name, TLintRules::argFile, ""});
                break;
            case TStoryCommand::Picture:
                rules.Commands.push_back({command.Name, TLintRules::argFile, kPictureSuffix});
                break;
            case TStoryCommand::Opponent:
                rules.Commands.push_back({command.Name, TLintRules::argOpponent, ""});
                break;
        }
    }
    for (const TOpponent& o : Opponents) rules.Opponents.push_back({o.Name, o.ImageName});
    for (const std::string& hand : HandWord) {
        rules.OpponentPictureSuffixes.push_back(hand + kPictureSuffix);
    }
    rules.BattleFiles.assign(std::begin(kBattleSounds), std::end(kBattleSounds));
    rules.TextWindowWidth = kTextWindowWidth;
    rules.TextFont.Height = kTextFontHeight;
    rules.TextFont.Style = TFontStyles{kTextFontStyle};
    return rules;
}
