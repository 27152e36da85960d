// What the forms work on, handed to each form at its construction. Only the controller
// form makes one, once Settei.ini has been read, so a form that needs the settings cannot
// be constructed before them.
#pragma once

class CAllocTex;
class ProgramState;

class AppContext {
public:
    CAllocTex& core;
    ProgramState& program;

private:
    AppContext(CAllocTex& loaded, ProgramState& state) : core(loaded), program(state) {}
    friend class TForm2;
    friend struct AppContextForTests; // tests/support: forms on settings a test wrote
};
