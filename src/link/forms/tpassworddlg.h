#pragma once
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

namespace tarmin {

// "Ввод пароля": takes the device password, up to four digits.
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    uint32_t *keyTarget = nullptr; // receives the password

    QLineEdit *Password;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

public slots:
    void OKBtnClick();
    void CancelBtnClick();
};

} // namespace tarmin
