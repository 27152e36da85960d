// The popup menu's "open" commands: the settings file and the help page through
// openfile.sh, the about page through openblog.sh. Each shows its own messages, also
// when the script it started fails later.
#pragma once

void openSettingsFile();
void openBlog();
// Looks only for the help page: a missing openfile.sh is left to the shell to report.
void openHelp();
