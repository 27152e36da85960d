#include "settings/TForm4.h"

#include "platform/MessageBox.h"
#include "settings/CIniFile.h"
#include "settings/IntegerText.h"
#include "ui_TForm4.h"

#include <QButtonGroup>
#include <QCloseEvent>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

TForm4* Form4 = nullptr;

namespace {

// One edit box: the value it stands for, the factor between box and value, and the range
// and step of its up-down control. In the order the dialog shows, compares and takes them.
struct EditBox {
    UpDownEdit* Ui_TForm4::*edit;
    int32_t DialogValues::*member;
    int32_t scale;
    int minimum, maximum, step;
};

constexpr std::array<EditBox, 6> editBoxes{{
    {&Ui_TForm4::Edit7, &DialogValues::L, 1, 6, 30, 2},
    {&Ui_TForm4::Edit8, &DialogValues::N, 1, 2, 60, 1},
    {&Ui_TForm4::Edit9, &DialogValues::LOOPMS, 100, 50, 600, 2}, // tenths of a second
    {&Ui_TForm4::Edit6, &DialogValues::FPS, 1, 20, 60, 1},
    {&Ui_TForm4::Edit4, &DialogValues::TIME1, 1, 1, 60, 1},
    {&Ui_TForm4::Edit5, &DialogValues::TIME2, 1, 1, 60, 1},
}};

UpDownEdit* boxOf(const Ui::TForm4& ui, const EditBox& box) {
    return ui.*box.edit;
}

QString shownText(int32_t value, int32_t scale) {
    return QString::number(value / scale);
}

// Clears both radio buttons of a panel; an exclusive group would keep one ticked.
void untick(QButtonGroup* group) {
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

const char* const discardQuestion = "変更が保存されていませんが、パネルを閉じてよろしいですか？";

} // namespace

TForm4::TForm4(DialogValues& values, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TForm4>()), values_(values) {
    ui_->setupUi(this);
    setFixedSize(858, 296);
    for (const EditBox& box : editBoxes)
        boxOf(*ui_, box)->setUpDown(box.minimum, box.maximum, box.step);

    Timer1.setObjectName("Timer1");
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &TForm4::Timer1Timer);
    connect(ui_->OKButton, &QPushButton::clicked, this, &TForm4::OKButtonClick);
    connect(ui_->SaveButton, &QPushButton::clicked, this, &TForm4::SaveButtonClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &TForm4::CancelButtonClick);
    FormCreate();
}

TForm4::~TForm4() {
    FormDestroy();
}

void TForm4::FormCreate() {
    showDialogValues();
}

void TForm4::FormDestroy() {
    Timer1.stop();
}

void TForm4::openDialog() {
    show();
    raise();
    activateWindow();
    ui_->SaveButton->setEnabled(false);
    Timer1.start();
    showDialogValues();
}

void TForm4::showDialogValues() {
    for (const EditBox& box : editBoxes)
        boxOf(*ui_, box)->setValue(values_.*box.member / box.scale);

    untick(ui_->Panel3Group);
    if (values_.F3DIALOG == 1)
        ui_->RadioButton1->setChecked(true);
    else if (values_.F3DIALOG == 2)
        ui_->RadioButton2->setChecked(true);

    untick(ui_->Panel1Group);
    if (values_.KEYCHECK == 0)
        ui_->RadioButton4->setChecked(true);
    else if (values_.KEYCHECK == 1)
        ui_->RadioButton3->setChecked(true);
}

bool TForm4::dialogUnchanged() const {
    for (const EditBox& box : editBoxes) {
        if (boxOf(*ui_, box)->text() != shownText(values_.*box.member, box.scale))
            return false;
    }
    // A value the radio buttons cannot show leaves its panel out of the comparison.
    if ((values_.F3DIALOG == 1 && !ui_->RadioButton1->isChecked()) ||
        (values_.F3DIALOG == 2 && !ui_->RadioButton2->isChecked()))
        return false;
    if ((values_.KEYCHECK == 0 && !ui_->RadioButton4->isChecked()) ||
        (values_.KEYCHECK == 1 && !ui_->RadioButton3->isChecked()))
        return false;
    return true;
}

bool TForm4::takeDialogValues() {
    for (const EditBox& box : editBoxes) {
        std::string text = boxOf(*ui_, box)->text().toStdString();
        std::optional<int32_t> number = integerFromText(text);
        // A number whose value would not fit is no more an integer setting than "abc".
        int64_t value = number ? int64_t{*number} * box.scale : 0;
        if (!number || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            messages::showMessage(notAnIntegerMessage(text));
            return false;
        }
        values_.*box.member = static_cast<int32_t>(value);
    }
    if (ui_->RadioButton1->isChecked())
        values_.F3DIALOG = 1;
    else if (ui_->RadioButton2->isChecked())
        values_.F3DIALOG = 2;
    if (ui_->RadioButton4->isChecked())
        values_.KEYCHECK = 0;
    else if (ui_->RadioButton3->isChecked())
        values_.KEYCHECK = 1;
    return true;
}

void TForm4::saveDialogValues() {
    SettingsChanges changes;
    changes.setInt("L", values_.L);
    changes.setInt("N", values_.N);
    changes.setInt("LOOPMS", values_.LOOPMS);
    changes.setInt("FPS", values_.FPS);
    changes.setInt("TIME1", values_.TIME1);
    changes.setInt("TIME2", values_.TIME2);
    changes.setInt("F3DIALOG", values_.F3DIALOG);
    changes.setInt("KEYCHECK", values_.KEYCHECK);
    settingsFile.write(changes);
}

void TForm4::Timer1Timer() {
    ui_->SaveButton->setEnabled(!dialogUnchanged());
}

void TForm4::OKButtonClick() {
    if (!takeDialogValues())
        return;
    saveDialogValues();
    close();
}

void TForm4::SaveButtonClick() {
    if (takeDialogValues())
        saveDialogValues();
}

void TForm4::CancelButtonClick() {
    close();
}

void TForm4::reject() {
    close();
}

void TForm4::closeEvent(QCloseEvent* event) {
    // Only an open dialog has anything to ask about or to report.
    if (!isVisible()) {
        event->accept();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TForm4::FormCloseQuery(bool& canClose) {
    if (dialogUnchanged()) {
        canClose = true;
        return;
    }
    canClose = messages::askYesNo(discardQuestion, "確認");
    if (canClose)
        showDialogValues();
}

void TForm4::FormClose() {
    emit closed();
}
