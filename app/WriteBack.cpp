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
    if (settings.F3DIALOG == 1 && p.form3Height == 0)
        return;
    // All in one rewrite of the file.
    SettingsChanges changes;
    changes.setInt("F1LEFT", p.form1Left);
    changes.setInt("F1TOP", p.form1Top);
    changes.setInt("F1H", p.form1Height);
    changes.setInt("F1W", p.form1Width);
    if (settings.F3DIALOG == 1) {
        changes.setInt("F3LEFT", p.form3Left);
        changes.setInt("F3TOP", p.form3Top);
        changes.setInt("F3H", p.form3Height);
        changes.setInt("F3W", p.form3Width);
    }
    changes.setReal("KAKUDO", settings.KAKUDO);
    changes.setReal("DZ", settings.DZ);
    changes.setReal("DY", settings.DY);
    changes.setInt("ANIMATION", settings.ANIMATION);
    changes.setInt("DESKTOP", settings.DESKTOP);
    changes.setInt("STARTUP", settings.STARTUP);
    settingsFile.write(changes);
}
