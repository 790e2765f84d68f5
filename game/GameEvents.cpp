/*
 * Turns one game event into one record through the event writer. A page's text comes from the
 * caller; the opponent, hands, points and outcome are read from the battle's globals at the time
 * of the call, so call it while they still hold that event's state.
 */
#include "GameEvents.h"

#include <string>
#include <vector>

#include "ShiftJis.h"
#include "UnitBattle.h"

namespace {
// By hand (kRock, kScissors, kPaper) and by outcome (kPlayerWins, kDraw, kPlayerLoses).
const char* const kHandNames[kHandCount] = {"rock", "scissors", "paper"};
const char* const kOutcomeNames[3] = {"win", "draw", "lose"};
}  // namespace

void WriteGameEvent(TEventWriter& out, uint32_t time, TGameEvent event, const TStringDynArray& lines) {
    switch (event) {
        case TGameEvent::Page: {
            std::vector<std::string> utf8;
            // Script lines are Shift-JIS, while the writer is given UTF-8.
            for (const std::string& line : lines) utf8.push_back(Cp932ToUtf8(line));
            out.Begin(time, "page").List("lines", utf8).End();
            break;
        }
        case TGameEvent::Battle:
            out.Begin(time, "battle").Field("enemy", Cp932ToUtf8(Enemy.Name)).End();
            break;
        case TGameEvent::Judge:
            // Both hands index the tables unchecked, so they must be set and below kHandCount; the
            // player's hand picks the row of ResultTable.
            out.Begin(time, "judge")
                .Field("player", kHandNames[Player.Hand])
                .Field("enemy", kHandNames[Enemy.Hand])
                .Field("outcome", kOutcomeNames[ResultTable[Player.Hand][Enemy.Hand]])
                .Field("php", Player.HP)
                .Field("ehp", Enemy.HP)
                .End();
            break;
        case TGameEvent::Win:
            out.Begin(time, "win").End();
            break;
        case TGameEvent::Lose:
            out.Begin(time, "lose").End();
            break;
    }
}
