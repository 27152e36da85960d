// Forms built on settings a test wrote into the record itself, without a Settei.ini.
#pragma once

#include "app/AppContext.h"

struct AppContextForTests {
    static AppContext make(CAllocTex& core, ProgramState& program) {
        return AppContext(core, program);
    }
};
