// The application object: the message loop and the terminate request.
#pragma once

class TApplication {
public:
    // Asks the application to end: the frame loop returns after its current pass.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    // Tests and the replay tool run several games in one process.
    void ResetForTests() { FTerminated = false; }

private:
    bool FTerminated = false;
};

extern TApplication Application;
