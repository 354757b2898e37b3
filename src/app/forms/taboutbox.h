#pragma once
// "About": the program's name and its build number.
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace tarmin {

// The program file's version, four numbers joined by ".", from the build's project version.
QString programFileVersion();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Contact;
    QPushButton *OKButton;

    // The system beep sounded on every opening; tests count it. Returns the previous one.
    using Beeper = std::function<void()>;
    static Beeper setBeeper(Beeper beeper);

public slots:
    void OKButtonClick();
};

} // namespace tarmin
