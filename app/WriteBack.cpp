#include "app/WriteBack.h"

#include "app/ProgramState.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"
#include "settings/CIniFile.h"

void writeBackSettings(const ProgramState& program, const AppSettings& settings) {
    const WindowPlacement& p = program.placement;
    // Until the monitor has captured the placements once, there is no real value to store.
    // The display window exists only after the settings have been loaded.
    if (!program.displayWindowReady() || !infoPanelReady || p.form1.height == 0)
        return;
    if (settings.F3DIALOG == 1 && p.form3.height == 0)
        return;
    // Write everything in one rewrite of the file.
    SettingsChanges changes;
    changes.setInt("F1LEFT", p.form1.left);
    changes.setInt("F1TOP", p.form1.top);
    changes.setInt("F1H", p.form1.height);
    changes.setInt("F1W", p.form1.width);
    if (settings.F3DIALOG == 1) {
        changes.setInt("F3LEFT", p.form3.left);
        changes.setInt("F3TOP", p.form3.top);
        changes.setInt("F3H", p.form3.height);
        changes.setInt("F3W", p.form3.width);
    }
    changes.setReal("KAKUDO", settings.KAKUDO);
    changes.setReal("DZ", settings.DZ);
    changes.setReal("DY", settings.DY);
    changes.setInt("ANIMATION", settings.ANIMATION);
    changes.setInt("DESKTOP", settings.DESKTOP);
    changes.setInt("STARTUP", settings.STARTUP);
    settingsFile.write(changes);
}
