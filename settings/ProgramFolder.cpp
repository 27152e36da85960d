#include "settings/ProgramFolder.h"

#include "platform/Platform.h"

std::string programFolder() {
    std::string exe = platform::current().executablePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}
