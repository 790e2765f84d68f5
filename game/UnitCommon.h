// The game's set-up: started by the window's construction, ended by its destruction.
#pragma once

class TMivoForm;

void InitGame(TMivoForm* Form);
// Frees whatever InitGame created, also after an InitGame that stopped half-way.
void DoneGame();
