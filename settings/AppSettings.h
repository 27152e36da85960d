// The in-memory settings: one member per key of Settei.ini, under the key's name.
#pragma once

#include "platform/Point3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Every member takes the type of its key. Absent integers read as -9999, absent reals as
// -9999.0 and absent texts as empty; loadSettings refuses files the show cannot run with.
struct AppSettings {
    int32_t RANDOMDISP = 0;
    std::string SHORTCUT;
    int32_t ANGSW = 0;
    int32_t ANG = 0;
    int32_t FIRST = 0;
    int32_t DESKTOP = 0;
    int32_t STARTUP = 0;
    int32_t ANIMATION = 0;
    int32_t ANIMATEINTERVAL = 0;
    int32_t ANIMATEPATTERN = 0;
    int32_t KEISUU = 0;
    int32_t TIME1 = 0;
    int32_t TIME2 = 0;
    int32_t F1LEFT = 0, F1TOP = 0, F1H = 0, F1W = 0;
    int32_t F1MINH = 0, F1MINW = 0;
    int32_t F3MINH = 0, F3MINW = 0;
    int32_t F3LEFT = 0, F3TOP = 0, F3H = 0, F3W = 0;
    int32_t F3DIALOG = 0;
    int32_t KEYCHECK = 0;
    int32_t BMPWIDTH = 0, BMPHEIGHT = 0;
    // 1: photos drawn with linear filtering; 0 (and any other value, and a file
    // without the key) keeps the nearest texel, as files written on Windows expect.
    int32_t SMOOTH = 0;
    float DX = 0, DY = 0, DZ = 0;
    float KAKUDO = 0;
    int32_t ALPHAX = 0, ALPHAY = 0;
    int32_t yoko = 0, tate = 0;
    float w = 0, v = 0;
    int32_t LOOPMS = 0;
    std::string photoFolderPath; // not a key: BMPFOLDER, inside the program folder unless absolute
    std::string BMPFOLDER;
    // Not a key: BMPFOLDER is absolute or "~/...", a library searched at every depth for
    // pictures only; a plain name is the program's own flat photo folder.
    bool photoLibrary = false;
    // Megabytes the cache of imported photos may hold; a file without the key gets 1024.
    int32_t CACHEMB = 1024;
    // Folders of a library that are not searched: the user's patterns, separated by ";".
    std::string EXCLUDE;
    // Further folders of a library, separated by ";", each absolute or "~/...". Read only
    // when BMPFOLDER is a library: with a plain BMPFOLDER (the program's own folder, as in
    // every file the Windows program wrote) the key is ignored.
    std::string MOREFOLDERS;
    // Not a key: the folders a library is searched in, BMPFOLDER's first, then those of
    // MOREFOLDERS expanded, each once. Empty when BMPFOLDER is not a library.
    std::vector<std::string> libraryRoots;
    int32_t L = 0;
    int32_t N = 0;
    std::array<Point3, 4> p{}; // p0x ... p3z
    std::array<Point3, 4> q{}; // q0x ... q3z
};

// The eight values the settings dialog shows and saves, in the dialog's order.
struct DialogValues {
    int32_t L = 0, N = 0, LOOPMS = 0, FPS = 0, TIME1 = 0, TIME2 = 0, F3DIALOG = 0, KEYCHECK = 0;
};
