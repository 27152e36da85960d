#include "settings/UpDownEdit.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <limits>

UpDownEdit::UpDownEdit(QWidget* parent) : QSpinBox(parent) {
    // An open range, so that no value the dialog shows is clamped on its way into the box.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Plain ASCII digits whatever the user's locale, as the settings file holds them.
    setLocale(QLocale::c());
    // Values change with the arrows and the Up/Down keys only. With the text itself
    // read-only, no focus hand-off from the box to its arrows is needed to stop typing,
    // pasting or dropping text.
    lineEdit()->setReadOnly(true);
}

void UpDownEdit::setUpDown(int minimum, int maximum, int step) {
    min_ = minimum;
    max_ = maximum;
    step_ = step;
}

void UpDownEdit::stepBy(int steps) {
    long long moved = static_cast<long long>(value()) + static_cast<long long>(steps) * step_;
    setValue(static_cast<int>(std::clamp<long long>(moved, min_, max_)));
}

QAbstractSpinBox::StepEnabled UpDownEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (!isEnabled())
        return enabled;
    if (value() < max_)
        enabled |= StepUpEnabled;
    if (value() > min_)
        enabled |= StepDownEnabled;
    return enabled;
}
