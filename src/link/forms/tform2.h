#pragma once
// "Настройки соединения": the serial port and link type, the identification of the control
// unit and, when it asks for it, the password.
#include <QComboBox>
#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tarmin {

struct TSprintM;
class RadioGroup;

// The port list; opening it lists the ports again.
class TPortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void dropDown();
};

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    TSprintM *link = nullptr;
    uint8_t autoPort = 0; // 1: take the CP210x bridge by itself (the command-line mode)

    TPortComboBox *ComboBox1;
    RadioGroup *RadioGroup1; // "Тип соединения"
    QGroupBox *GroupBox1;    // "Параметры RS-485"
    QSpinBox *UpDown1;       // Modbus address 1..247, with its edit Edit1
    QLineEdit *Edit1;
    QComboBox *ComboBox2;    // speed
    RadioGroup *RadioGroup2; // parity
    RadioGroup *RadioGroup3; // stop bits
    QPushButton *Button1;
    QPushButton *Button2;

    void ListComPorts();
    void FormShow();

public slots:
    void ComboBox1DropDown();
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tarmin
