/*
 * Lets the user pick a serial port and line settings, then writes them into the shared link and
 * identifies the device over it. Each show event fills the port list through FormShow, and opening
 * the list fills it again. OK stores the choice in the link first, because the identification
 * request works from the link's own fields, and asks for a password only when the reply wants one.
 * The link pointer and autoPort have to be set before the dialog is shown.
 */
#include "link/forms/tform2.h"

#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "common/ui/radiogroup.h"
#include "link/forms/portchoice.h"
#include "link/forms/tpassworddlg.h"
#include "link/portlist.h"
#include "link/requests.h"

#include <algorithm>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarmin {

void TPortComboBox::showPopup()
{
    // The signal goes out first so that the connected slot has refilled the list by the time the
    // base class shows it.
    emit dropDown();
    QComboBox::showPopup();
}

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Настройки соединения"));

    ComboBox1 = new TPortComboBox(this);
    // The usual item, a port and the bridge's name, is read whole without opening the list.
    ComboBox1->setMinimumWidth(
        std::max(330, fontMetrics().horizontalAdvance(QStringLiteral("(/dev/ttyUSB10)Silicon Labs CP210x USB to UART Bridge")) + 40));
    RadioGroup1 = new RadioGroup(QStringLiteral("Тип соединения"),
                                 {QStringLiteral("Соединение по USB"), QStringLiteral("Соединение по RS-485")}, 1, this);
    RadioGroup1->setItemIndex(0);

    GroupBox1 = new QGroupBox(QStringLiteral("Параметры RS-485"), this);
    UpDown1 = new QSpinBox(GroupBox1);
    UpDown1->setRange(1, 247);
    UpDown1->setValue(1);
    // The line edit is the one the spin box made for itself and still owns; Edit1 only points to
    // it.
    Edit1 = UpDown1->findChild<QLineEdit *>();
    ComboBox2 = new QComboBox(GroupBox1);
    ComboBox2->addItems({QStringLiteral("4800 бит/с"), QStringLiteral("9600 бит/с"), QStringLiteral("19200 бит/с"),
                         QStringLiteral("38400 бит/с")});
    ComboBox2->setCurrentIndex(0);
    RadioGroup2 = new RadioGroup(QStringLiteral("Четность"),
                                 {QStringLiteral("Нет"), QStringLiteral("Чет"), QStringLiteral("Нечет")}, 1, GroupBox1);
    RadioGroup2->setItemIndex(0);
    RadioGroup3 = new RadioGroup(QStringLiteral("Стоповые биты"), {QStringLiteral("1 бит"), QStringLiteral("2 бита")}, 1,
                                 GroupBox1);
    RadioGroup3->setItemIndex(0);

    auto *rsForm = new QFormLayout;
    rsForm->addRow(QStringLiteral("Адрес MODBUS"), UpDown1);
    rsForm->addRow(QStringLiteral("Скорость"), ComboBox2);
    auto *rsRadios = new QHBoxLayout;
    rsRadios->addWidget(RadioGroup2);
    rsRadios->addWidget(RadioGroup3);
    auto *rsBox = new QVBoxLayout(GroupBox1);
    rsBox->addLayout(rsForm);
    rsBox->addLayout(rsRadios);
    // Matches the USB item selected above; from here on RadioGroup1Click keeps these three in step
    // with the link type.
    GroupBox1->setEnabled(false);
    Edit1->setEnabled(false);
    ComboBox2->setEnabled(false);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);

    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("COM порт"), this));
    portRow->addWidget(ComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *box = new QVBoxLayout(this);
    box->addLayout(portRow);
    box->addWidget(RadioGroup1);
    box->addWidget(GroupBox1);
    box->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(ComboBox1, &TPortComboBox::dropDown, this, &TForm2::ComboBox1DropDown);
    connect(RadioGroup1, &RadioGroup::clicked, this, &TForm2::RadioGroup1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 13);
}

void TForm2::ListComPorts()
{
    // The list is rebuilt from nothing, so an earlier selection gives way to the one choosePorts
    // names. When all ports are unusable the list stays empty with index -1, which Button1Click
    // catches by the count.
    const PortChoice choice = choosePorts(EnumerateSerialPorts(), autoPort == 1);
    ComboBox1->clear();
    ComboBox1->addItems(choice.items);
    ComboBox1->setCurrentIndex(choice.selected);
}

void TForm2::ComboBox1DropDown() { ListComPorts(); }

void TForm2::FormShow()
{
    // A connected link shows just its own port, without asking the system; opening the list
    // replaces that item with the enumerated ports.
    if (link && link->connected) {
        ComboBox1->clear();
        ComboBox1->addItem(link->portName);
        ComboBox1->setCurrentIndex(0);
    } else {
        ListComPorts();
    }
    // The RS-485 settings show the form's defaults, not the link's last values.
    if (link && link->linkType == kLinkRs485) {
        RadioGroup1->setItemIndex(1);
        RadioGroup1Click();
    }
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm2::RadioGroup1Click()
{
    const bool rs485 = RadioGroup1->itemIndex() == 1;
    Edit1->setEnabled(rs485);
    ComboBox2->setEnabled(rs485);
    GroupBox1->setEnabled(rs485);
}

void TForm2::Button1Click()
{
    const QString port = ComboBox1->currentText();
    // The prompt is an ordinary list item, so it has to be told from a port by its text.
    if (!link || ComboBox1->count() == 0 || port.isEmpty() || port == QString::fromUtf16(kNoPortItem)) {
        // No port chosen: the link keeps its state, its password state included.
        done(QDialog::Rejected);
        return;
    }
    link->passwordRequired = 0; // identification is never keyed
    // The whole item text is stored, parentheses and description included, not the bare port name.
    link->portName = port;
    // Set before identification, not after it: a request on a link that is not connected returns 2
    // without opening the port. The link type is needed as early, since it selects the backend
    // that carries the frame.
    link->connected = 1;
    if (RadioGroup1->itemIndex() == 1) {
        link->linkType = kLinkRs485;
        link->parityIndex = RadioGroup2->itemIndex();
        link->stopBitsIndex = RadioGroup3->itemIndex();
        link->baudIndex = ComboBox2->currentIndex();
        link->modbusAddress = UpDown1->value();
    } else {
        link->linkType = kLinkUsb;
    }
    uint8_t wanted = 0;
    // Gives 1 when a reply came and 2 on failure, and fills wanted only with 1. Of the values a
    // device can answer, only 1 leads to the password dialog below.
    const int identified = IdentifyDevice(*link, wanted);
    if (identified == 1)
        link->passwordRequired = wanted;
    if (identified != 1) {
        link->portName.clear();
        link->connected = 0;
        showError(QStringLiteral("Нет ответа от устройства"));
    } else if (link->passwordRequired == 1) {
        TPasswordDlg dlg(this);
        // The dialog writes the key straight into the link on OK; cancelling leaves the earlier
        // key there and drops the connection instead.
        dlg.keyTarget = &link->passwordKey;
        if (execDialog(dlg) != QDialog::Accepted) {
            link->portName.clear();
            link->connected = 0;
        }
    }
    // Accepted is also the result after a failed identification or a cancelled password, so a
    // caller learns from link->connected whether there is a connection.
    done(QDialog::Accepted);
}

// FormShow only reads the link, so cancelling leaves it as it was before the dialog opened.
void TForm2::Button2Click() { done(QDialog::Rejected); }

} // namespace tarmin
