// The only form of norvi-unlink. It is never shown: its creation does the whole work and
// asks the event loop to end as soon as it starts.
#pragma once

#include <QWidget>

namespace remover {

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

private:
    void FormCreate();
};

} // namespace remover
