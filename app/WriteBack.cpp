/*
 * Writes the captured placements, the scene values and the tray choices to the settings file, or
 * nothing at all. Both guards come before the first write, so an early return leaves the stored
 * keys as they were. The placements come from windowPlacement, which TForm2's timer fills in
 * desktop pixels.
 */
#include "app/WriteBack.h"

#include "app/DisplayState.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"
#include "settings/CIniFile.h"

void writeBackSettings(const AppSettings& settings) {
    const WindowPlacement& p = windowPlacement;
    // Until the monitor has captured the placements once there is nothing true to store.
    if (!displayWindowReady || !settingsLoaded || !infoPanelReady || p.form1Height == 0)
        return;
    // A Form3 placement that is due but not captured holds back everything, the F1 keys included.
    if (settings.F3DIALOG == 1 && p.form3Height == 0)
        return;
    settingsFile.writeInt("F1LEFT", p.form1Left);
    settingsFile.writeInt("F1TOP", p.form1Top);
    settingsFile.writeInt("F1H", p.form1Height);
    settingsFile.writeInt("F1W", p.form1Width);
    if (settings.F3DIALOG == 1) {
        settingsFile.writeInt("F3LEFT", p.form3Left);
        settingsFile.writeInt("F3TOP", p.form3Top);
        settingsFile.writeInt("F3H", p.form3Height);
        settingsFile.writeInt("F3W", p.form3Width);
    }
    settingsFile.writeReal("KAKUDO", settings.KAKUDO);
    settingsFile.writeReal("DZ", settings.DZ);
    settingsFile.writeReal("DY", settings.DY);
    settingsFile.writeInt("ANIMATION", settings.ANIMATION);
    settingsFile.writeInt("DESKTOP", settings.DESKTOP);
    settingsFile.writeInt("STARTUP", settings.STARTUP);
}
