// Norvi's own folder among the user's cache files: $XDG_CACHE_HOME/norvi, else
// ~/.cache/norvi. What Norvi keeps for itself (the lock without a runtime folder, the list
// of pictures given up on) lives there, never in a folder others can write to.
#pragma once

#include <string>

namespace platform {

// The user's home folder: $HOME when absolute, else the password database's; empty when
// neither knows one.
std::string homeFolder();

// The folder's path; empty when neither XDG_CACHE_HOME nor a home folder is known.
std::string cacheFolderPath();

// Opens the cache folder, making it and its missing parents for the user alone (0700).
// Only a real folder (not a link) owned by this user that no one else may write to will
// do: in any other, someone else could plant or take the names Norvi uses. Returns a
// descriptor of the folder, which the caller closes, and sets `path`; -1 and `reason`
// otherwise.
int openPrivateCacheFolder(std::string& path, std::string& reason);

// The cache folder's path once it has been opened as above; empty when it cannot be used.
std::string privateCacheFolder();

// Makes the absolute folder `path` and its missing parents for the user alone (0700), and
// checks the folder itself as the cache folder is checked: a real folder (not a link) of
// this user that no one else may write to. False when it is anything else.
bool makePrivateFolder(const std::string& path);

// The folder `name` inside the cache folder, made and checked the same way; empty when
// either cannot be used.
std::string privateCacheSubfolder(const std::string& name);

} // namespace platform
