#pragma once
// "Настройка модулей": sets up a single block from the files on its own drive.
#include "app/core/modulesetup.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tarmin {

class TAddUnitConf : public QDialog {
    Q_OBJECT
public:
    // Throws std::runtime_error "Cannot create temp directory." when the temporary folder
    // cannot be made; the dialog is then not shown.
    explicit TAddUnitConf(QWidget *parent = nullptr);
    ~TAddUnitConf() override;

    ModuleSetup &setup() { return *setup_; }

    QLabel *StaticText2;      // "Путь к файлам устройства: ..."
    QLineEdit *ButtonedEdit1; // the temporary folder, picked with its button
    QPushButton *Button1;     // "Получить"
    QLabel *StaticText3, *StaticText4, *StaticText5, *StaticText6, *StaticText7;
    QCheckBox *CheckBox1;     // "Совместимость с Л2"
    QComboBox *ComboBox1;     // CAN bit rate
    QTabWidget *PageControl1;
    // "Установить тип блока": Button3 to Button13, Button16, Button17, in the model table's order.
    std::array<QPushButton *, 13> modelButtons{};
    QPushButton *Button14;    // "Адрес 1"
    QPushButton *Button15;    // "Установить"
    QSpinBox *UpDown1;        // with its edit Edit1, 1 to 125

public slots:
    void Button1Click();
    void ButtonedEdit1RightButtonClick();
    void Button14Click();
    void Button15Click();
    void ModelButtonClick(int row);

private:
    void FormCreate();
    void showView();

    std::unique_ptr<ModuleSetup> setup_;
};

} // namespace tarmin
