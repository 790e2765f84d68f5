// The game's set-up: the four services, the main task and the music and sound commands.
#pragma once

#include <functional>
#include <string>

#include "Types.h"

class TMivoForm;
class TMivoMidi;
class TMivoWave;
class TMivoTimer;
class TMivoScript;
class Exception;

// Created by InitGame, freed by DoneGame; empty outside that span.
extern TMivoMidi* Midi;
extern TMivoWave* Wave;
extern TMivoTimer* Timer;
extern TMivoScript* Script;
extern bool GameOver;  // a battle was lost; no key counts any more

void InitGame(TMivoForm* Form);
// Frees whatever InitGame created, also after an InitGame that stopped half-way.
void DoneGame();
void MainTick();
void CmdMidi(const TStringDynArray& Words);
void CmdWave(const TStringDynArray& Words);

// "dat/story.txt:12: " for the script line being run, to start a story command's error
// message with; empty when no script is loaded.
std::string ScriptLineForMessages();
// Makes the report of an error a story command ran into (a picture that cannot be opened)
// name the script line being run, unless the error already says where it was asked for.
void NameScriptLine(Exception& error);

// What the game tells an onlooker (the replay tool; nobody in the game itself): a page
// shown (with its lines), a battle started, a judgement made, a battle won or lost. It is
// called after the event, so the battle state can be read as it now stands.
enum class TGameEvent { Page, Battle, Judge, Win, Lose };
extern std::function<void(TGameEvent, const TStringDynArray& lines)> GameObserver;
void NotifyGame(TGameEvent event, const TStringDynArray& lines = {});
// Called after every run of the "MAIN" task, once the frame that tick shows is in the play
// area (the replay tool saves frames then: a tick may show the last frame again without
// presenting anything new).
extern std::function<void()> TickObserver;
