// Result codes of the script launcher and the shortcut operations. The callers turn
// them into messages; the numbers are part of what N4Click shows the user.
#pragma once

enum class ScriptRunResult : int { Started = 0, ScriptMissing = 1, StartFailed = 2 };

enum class ShortcutDeleteResult : int {
    FolderUnknown = 0, // the special folder could not be determined
    NotFound = 1,      // nothing of that name in the folder
    Deleted = 2,
    DeleteFailed = 3, // the shortcut is there but the file system refused to delete it
    NotNorvis = 4     // something under the name that is not known as Norvi's: left there
};

enum class ShortcutPresence : int {
    Absent = 0,
    Present = 1, // Norvi's own shortcut
    PresenceUnknown = 2,
    Foreign = 3 // the name holds something that is not known as Norvi's shortcut
};

// How a request to create a shortcut ended.
enum class ShortcutCreateResult : int {
    Made = 0,
    Failed = 1,
    NameTaken = 2 // the name holds a file that is not known as Norvi's shortcut: left there
};
