// The data the forms work on. Each form receives it when it is constructed. Only the
// controller form makes one, after it has read Settei.ini, so no form that needs the
// settings can be constructed before they are loaded.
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
    friend struct AppContextForTests; // tests/support: builds forms on settings that a test wrote
};
