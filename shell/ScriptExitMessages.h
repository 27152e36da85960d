// The messages the user sees when openfile.sh or openblog.sh ends with a failure. The
// scripts report what went wrong in their exit code: xdg-open's own codes passed on, 127 when there
// is no xdg-open, 66 when openblog.sh finds no openfile.sh beside it.
#pragma once

#include <span>
#include <string>

struct ScriptExitMessage {
    int exitCode;
    const char* text; // "%1" stands for what was to be opened
};

// Every exit code with a message of its own.
std::span<const ScriptExitMessage> scriptExitMessages();

// The message for `script` ending with `exitCode` while opening `target`; empty when the
// code means success. A code without a message of its own is named in a general one.
std::string scriptExitMessage(int exitCode, const std::string& script, const std::string& target);
