#include "shell/JapaneseFonts.h"

#include <QFont>

QStringList japaneseGothicFamilies() {
    return {"IPAGothic",   "IPAPGothic", "Noto Sans CJK JP",   "Source Han Sans JP",
            "TakaoGothic", "VL Gothic",  "Droid Sans Japanese"};
}

void installFontFallbacks() {
    for (const char* name : {"Tahoma", "ＪＳゴシック", "MS UI Gothic", "ＭＳ Ｐゴシック"})
        QFont::insertSubstitutions(QString::fromUtf8(name), japaneseGothicFamilies());
}
