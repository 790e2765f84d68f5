#include "UnitCommon.h"

// The game itself is not wired in yet: the window opens on its empty play page.
void InitGame(TMivoForm*) {}

void DoneGame() {}
