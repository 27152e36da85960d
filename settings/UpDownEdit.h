// A digits edit box with an up-down control attached, as one widget. Like an up-down whose
// buddy box holds any number, the box shows whatever value it is given, also one outside
// the up-down's range; only the arrows keep within the range, moving by its step.
#pragma once

#include <QSpinBox>

class UpDownEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit UpDownEdit(QWidget* parent = nullptr);

    // The range and step of the arrows; the box's own range stays open.
    void setUpDown(int minimum, int maximum, int step);
    int upDownMinimum() const { return min_; }
    int upDownMaximum() const { return max_; }
    int upDownStep() const { return step_; }

    // The new value is the shown value moved by `steps` steps, clamped to the range.
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int min_ = 0;
    int max_ = 99;
    int step_ = 1;
};
